#include "game15/xms.h"

#include "pc/dos.h"
#include "pc/machine.h"

#include <cstring>

namespace game15 {

void null_func(pc::Regs&) {}

int xms_init() {
    pc::Regs r;
    r.ax = 0x4300;
    pc::int86(0x2F, r);
    if (r.al() != 0x80) return 0;
    r = {};
    r.ax = 0x4310;
    pc::int86(0x2F, r);
    xms_function = pc::make_far(r.es, r.bx);
    return 1;
}

int xms_alloc_ext(std::uint16_t size) {
    xms_error = 0;
    pc::Regs r;
    r.set_ah(0x09);
    r.dx = size;
    pc::call_far(xms_function, r);
    if (r.ax == 1) return r.dx;
    // Not required, but kept as for a refused free or move.
    xms_error = r.bl();
    return 0;
}

int xms_free_ext(int handle) {
    xms_error = 0;
    pc::Regs r;
    r.set_ah(0x0A);
    r.dx = static_cast<std::uint16_t>(handle);
    pc::call_far(xms_function, r);
    if (r.ax == 1) return 1;
    xms_error = r.bl();
    return 0;
}

int xms_move_ext(XMSMOVE* ExtMove) {
    xms_error = 0;
    const pc::FarPtr xms_f = xms_function;
    // The driver reads the structure at DS:SI in real-mode memory. A
    // structure that lies elsewhere (host memory) is copied onto the
    // program's stack for the call, as a DOS extender's transfer would.
    std::optional<pc::FarPtr> at = pc::host_to_far(ExtMove, sizeof(XMSMOVE));
    std::optional<pc::Machine::StackFrame> copy;
    if (!at) {
        copy.emplace(pc::machine(), sizeof(XMSMOVE));
        if (copy->data()) std::memcpy(copy->data(), ExtMove, sizeof(XMSMOVE));
        at = copy->far();
    }
    pc::Regs r;
    r.set_ah(0x0B);
    r.ds = pc::far_segment(*at);
    r.si = pc::far_offset(*at);
    pc::call_far(xms_f, r);
    if (r.ax == 1) return 1;
    xms_error = r.bl();
    return 0;
}

int xms_move(std::int32_t length, int srch, std::uint32_t srcoff, int desth,
             std::uint32_t destoff) {
    // The move structure lives in this function's stack frame, in
    // real-mode memory, where the driver reads it.
    pc::Machine::StackFrame frame(pc::machine(), sizeof(XMSMOVE));
    XMSMOVE xmsmove;
    xmsmove.length = static_cast<std::uint32_t>(length);
    xmsmove.sourcehandle = static_cast<std::uint16_t>(srch);
    xmsmove.sourceoffset = srcoff;
    xmsmove.desthandle = static_cast<std::uint16_t>(desth);
    xmsmove.destoffset = destoff;
    std::memcpy(frame.data(), &xmsmove, sizeof xmsmove);
    return xms_move_ext(reinterpret_cast<XMSMOVE*>(frame.data()));
}

} // namespace game15
