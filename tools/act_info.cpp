// act-info: an ACT file's header and frames, and what the demo's loader
// would refuse in it.
#include "act_file.h"
#include "commands.h"
#include "errors.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <sstream>

namespace tools {

namespace {

// Inspects an act once and reports the result to io.out, either as text or as one line of JSON.
// The list of problems then sets the status: empty gives kStatusOk, otherwise the first problem is
// repeated on io.err and kStatusBadInput is returned. The report is written before that choice, so
// a refused act is still described in full.
std::string pair_text(const Pair& p) {
    return "(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
}

void print_text(const ActInfo& info, const std::string& name, std::ostream& out) {
    // The count is the last frame's number plus one: 0 prints "1 frame", 4 prints "5 frames". The
    // loop below goes by info.frames instead, and nothing here compares the two.
    out << name << ": " << info.file_size << " bytes, " << info.data_size << " bytes of act data, "
        << "stored length " << info.stored_length << ", " << info.header[63] + 1
        << (info.header[63] == 0 ? " frame" : " frames")
        << " (the header gives the last frame's number, " << info.header[63] << ")\n";
    for (std::size_t i = 0; i < info.frames.size(); ++i) {
        const ActFrameInfo& f = info.frames[i];
        const int used = pairs_used(f.repeat);
        out << "  frame " << i << ": block " << f.size << " bytes at " << f.offset << ", repeat "
            << f.repeat << ", image " << f.width << " x " << f.height << ", pairs";
        // The second bound stops at the last pair should the used count be larger than kPairs.
        for (int k = 0; k < used && k < kPairs; ++k)
            out << ' ' << pair_text(f.pairs[static_cast<std::size_t>(k)]);
        // Pairs past the used ones are shown only when they are not (0, 0), with their index: with
        // one used and pair 2 holding (4, -1), the line ends in "; beyond the repeat count 2:(4,
        // -1)".
        std::string later;
        for (int k = used; k < kPairs; ++k)
            if (f.pairs[static_cast<std::size_t>(k)] != Pair{0, 0})
                later +=
                    " " + std::to_string(k) + ":" + pair_text(f.pairs[static_cast<std::size_t>(k)]);
        if (!later.empty()) out << "; beyond the repeat count" << later;
        out << '\n';
    }
    if (info.problems.empty()) {
        out << "The demo's loader accepts this act.\n";
        return;
    }
    out << "The demo's loader refuses this act:\n";
    for (const std::string& p : info.problems)
        out << "  " << p << '\n';
}

// The report in the layout of the format's description, one line:
// {"frames": [{"size": S, "repeat": R, "pairs": [[dx, dy], ...], "width": W,
// "height": H}, ...], "data_size": D, "stored_length": L, "problems": [...]}
void print_json(const ActInfo& info, std::ostream& out) {
    out << "{\"frames\": [";
    for (std::size_t i = 0; i < info.frames.size(); ++i) {
        const ActFrameInfo& f = info.frames[i];
        out << (i ? ", " : "") << "{\"size\": " << f.size << ", \"repeat\": " << f.repeat
            << ", \"pairs\": [";
        // Every pair is written, used or not, unlike in the text report.
        for (std::size_t k = 0; k < f.pairs.size(); ++k)
            out << (k ? ", " : "") << '[' << f.pairs[k].first << ", " << f.pairs[k].second << ']';
        out << "], \"width\": " << f.width << ", \"height\": " << f.height << '}';
    }
    out << "], \"data_size\": " << info.data_size << ", \"stored_length\": " << info.stored_length
        << ", \"problems\": [";
    // dump() adds the quotes and escapes the message, so a quote or backslash in it cannot break
    // the JSON.
    for (std::size_t i = 0; i < info.problems.size(); ++i)
        out << (i ? ", " : "") << nlohmann::json(info.problems[i]).dump();
    out << "]}\n";
}

} // namespace

int act_info(const ActInfoOptions& o, Streams& io) {
    const std::string name = display_name(o.input);
    const ActInfo info = inspect_act(read_input(o.input, io.in));
    if (o.json)
        print_json(info, io.out);
    else
        print_text(info, name, io.out);
    if (info.problems.empty()) return kStatusOk;
    io.err << name << ": the demo's loader would refuse it: " << info.problems.front() << '\n';
    return kStatusBadInput;
}

} // namespace tools
