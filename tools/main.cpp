// The game15 command: tools to make pictures and acts for the demo.
#include "commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    tools::Streams io{std::cin, std::cout, std::cerr};
    return tools::run(argc, argv, io);
}
