// What the page's state panel shows, read at the moment of the call from
// the machine and the game library's globals (nothing is kept between two
// calls), as one JSON object:
//
//   ticks, timer_ok, bios_ticks        timer ticks delivered, Timer_OK,
//                                      the double word at 0040:006C
//   keys: [{code, name, grey}]         the _KEY entries that are 1: the make
//                                      code, the key with that one-byte make
//                                      code and the grey key (E0 code) that
//                                      shares the entry ("" when none)
//   port60: [bytes]                    the last bytes latched in port 60h,
//                                      oldest first
//   kbd: {head, tail, words: [16]}     the BIOS keyboard buffer (offsets in
//                                      segment 0040h, words from 001Eh)
//   act: {act_no, frm, rpt_cnt, rpt, bptr, ax, ay, dx, dy, frames}
//                                      the act player; dx, dy the delta pair
//                                      its next tick applies
//   vectors: [{n, seg, off, owner}]    09h and 1Ch; owner "program" (the
//                                      library's handler), "bios" or "other"
//   xms: {handle, size, cursor, page0: {at, len}, acts: [{n, at, len, frames}]}
//                                      size in bytes from the driver (null
//                                      when the handle holds no block)
//   mode, dac: "768 hex pairs"         the VGA mode and the DAC's 6-bit values
//
// Reading changes nothing: no code address is made, no memory written.
#pragma once

#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace web {

std::string state_json(pc::Machine& m);

// The same state as named items, each value plain text: numbers in
// decimal joined by ',' (lists of records by ';'), for the page's panel,
// which takes only the items whose value changed and needs no JSON parse:
//   ticks, timer_ok, bios_ticks, act_no, frm, frames, rpt_cnt, rpt, bptr, mode
//   keys        code,name,grey per key held
//   port60      the bytes, oldest first
//   kbd         head,tail, then the 16 words
//   axy, delta  ax,ay and dx,dy
//   v09, v1c    seg,off,owner
//   xms         handle,size (- when no block),cursor,page bytes; then
//               n,at,len,frames per act
//   dac         768 hex pairs
struct StateItem {
    const char* name;
    std::string value;
};
std::vector<StateItem> state_items(pc::Machine& m);

} // namespace web
