#include "game15/screen.h"

#include "pc/dos.h"

namespace game15 {

void init_256() {
    pc::Regs r;
    r.ax = 0x0013;
    pc::int86(0x10, r);
}

void close_256() {
    pc::Regs r;
    r.ax = 0x0003;
    pc::int86(0x10, r);
}

} // namespace game15
