// Outside bytes made fit for a message on a terminal: control bytes (NUL,
// ESC, newline, DEL, the C1 controls) and bytes that are not UTF-8 are
// shown as \xHH, so that nothing from a file cuts a message short, moves
// the cursor or colours the terminal. Valid UTF-8 text is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace record {

std::string printable(std::string_view bytes);

} // namespace record
