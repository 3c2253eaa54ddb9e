/*
 * A zero from either step ends the program, so XMS_xp is nonzero whenever game_xms returns.
 */
#include "game15/gamexms.h"

#include "game15/xms.h"
#include "pc/dos.h"

namespace game15 {

void game_xms(int m_size) {
    if (xms_init() == 0) {
        pc::printf("       Error! in EMS ! \n");
        pc::exit(-1);
    }
    // An m_size of 65537 narrows to 1.
    XMS_xp = static_cast<std::uint16_t>(xms_alloc_ext(static_cast<std::uint16_t>(m_size)));
    if (XMS_xp == 0) {
        pc::printf("       Error! in XMS ! \n");
        pc::exit(-1);
    }
    pc::printf("       OK!  XMS ! \n");
}

} // namespace game15
