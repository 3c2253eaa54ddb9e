// The names of the PC keys, as `--map HOST=PC` and key scripts take them,
// listed for a reader (i3demo --help, and so its manual page): the key
// table's order, with runs of letters, digits and numbered keys shortened
// ("a-z", "kp1-kp9", "f1-f12").
#pragma once

#include <string>

namespace host {

// "esc, kp1-kp9, kp0, kpdot, ..., a-z, 1-9, 0, ..., f1-f12, ..., pause".
std::string key_names_list();

} // namespace host
