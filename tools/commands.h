// The game15 command's subcommands, callable in-process. Each reads and
// checks all its inputs before it writes anything, and throws InputError
// (status 1) or UsageError (status 2) on a failure.
#pragma once

#include "game15/player.h"
#include "io.h"
#include "set/set_folder.h"

#include <optional>
#include <string>
#include <utility>

namespace tools {

struct Pcx2PngOptions {
    std::string input, output;
    bool force = false;
};
void pcx2png(const Pcx2PngOptions& o, Streams& io);

struct Png2PcxOptions {
    std::string input, output;
    std::optional<std::string> palette;
    bool force = false;
};
void png2pcx(const Png2PcxOptions& o, Streams& io);

struct ActInfoOptions {
    std::string input;
    bool json = false;
};
// Prints the report; returns 1 when the demo's loader would refuse the act.
int act_info(const ActInfoOptions& o, Streams& io);

struct ActBuildOptions {
    std::string manifest, output;
    std::optional<std::string> palette;
    bool force = false;
};
void act_build(const ActBuildOptions& o, Streams& io);

struct ActUnpackOptions {
    std::string input, output_dir;
    std::optional<std::string> palette;
    bool force = false;
};
void act_unpack(const ActUnpackOptions& o, Streams& io);

struct ActPreviewOptions {
    std::string input, background, output;
    std::pair<int, int> at{game15::kStartX, game15::kStartY}; // as in the demo
    bool force = false;
};
void act_preview(const ActPreviewOptions& o, Streams& io);

// build-set and new-set: set/set_folder.h (shared with the page).

// The whole command line (argv[0] first): runs one subcommand and returns
// the exit status, printing messages to io.err.
int run(int argc, const char* const* argv, Streams& io);

} // namespace tools
