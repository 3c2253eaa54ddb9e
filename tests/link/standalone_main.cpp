// A program linked against libgame15.a and libpc.a alone, as an outside
// timing program links them: it builds a machine on a data directory,
// loads the program and decodes back.pcx from it.
//
//   link_game15_pc DATA_DIR
#include "game15/game15.h"
#include "pc/machine.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: link_game15_pc DATA_DIR\n");
        return 2;
    }
    pc::MachineSettings settings;
    settings.current_dir = argv[1];
    pc::Machine machine(settings);
    const pc::CurrentMachine current(machine);
    game15::load_program();
    game15::pcx2buf("back.pcx");
    // A file that did not decode leaves colour 255 to its end.
    unsigned long sum = 0;
    bool all_255 = true;
    for (int i = 0; i < 64000; ++i) {
        sum += game15::ScrBuf[i];
        all_255 = all_255 && game15::ScrBuf[i] == 255;
    }
    std::printf("back.pcx: pixel sum %lu\n", sum);
    return all_255 ? 1 : 0;
}
