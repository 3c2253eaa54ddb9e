// i3demo's command line from a list of words, as main() gets it.
#pragma once

#include "command/options.h"

#include <string>
#include <vector>

inline command::Options parse_words(std::vector<std::string> words) {
    words.insert(words.begin(), "i3demo");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    return command::parse_options(static_cast<int>(argv.size()), argv.data());
}
