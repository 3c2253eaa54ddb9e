// build-set and new-set: a set of one's own, from PNG pictures and act
// manifests, and the demo's own set to start from.
#include "set/set_folder.h"

#include "errors.h"
#include "io.h"
#include "palette.h"
#include "set/build_set.h"
#include "set/demo_set.h"
#include "set/staged_folder.h"

#include <ostream>

namespace tools {

// The whole set is built in memory before the output folder is opened, so an InputError from a
// picture or manifest leaves that folder as it was.
void build_set(const BuildSetOptions& o, Streams& io) {
    std::optional<Palette> pinned;
    const std::string pinned_name = o.palette ? display_name(*o.palette) : "";
    if (o.palette) pinned = palette_from_file(read_input(*o.palette, io.in), pinned_name);
    const BuiltSet built =
        build_set_files(folder_path(o.source), pinned, pinned_name, io.err, o.palette_advice);
    const std::string output = folder_path(o.output);
    // Passing true lets the folder already hold other files; without o.force, the built names are
    // checked one by one instead, all before the first write.
    StagedFolder folder(output, true);
    if (!o.force)
        for (const BuiltFile& f : built.files)
            check_output(output + "/" + f.name, false);
    for (const BuiltFile& f : built.files)
        folder.write(f.name, f.bytes);
    // An exception before this point destroys `folder`, whose destructor discards what was staged.
    folder.commit();
    io.out << output << ": back.pcx and the seven acts, " << built.summary << '\n';
}

void new_set(const NewSetOptions& o, Streams& io) {
    const std::string output = folder_path(o.output);
    StagedFolder folder(output, o.force);
    std::size_t frames = 0;
    for (const DemoSetFile& f : demo_set_files()) {
        folder.write(std::string(f.path), f.bytes);
        // A path with a slash counts as a frame: "jump/00-crouch.png" adds 1, while "back.png" or
        // an act's manifest at the top adds 0.
        frames += f.path.find('/') != std::string_view::npos ? 1 : 0;
    }
    folder.commit();
    io.out << output << ": the demo's own set, back.png and the seven acts' manifests with "
           << frames << " frames; change them, then run game15 build-set " << output << " OUT\n";
}

} // namespace tools
