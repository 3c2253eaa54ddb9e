// Writes the small test data set (back.pcx and the seven ACT files) into a
// folder, for running the demo before the real content is built.
#include "support/demo_data.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    test::write_demo(argv[1]);
    return 0;
}
