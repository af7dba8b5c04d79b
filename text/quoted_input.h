#pragma once
// A piece of a user's file or argument, quoted for a message: in double
// quotes, cut to its first 40 bytes ("..." after it when there was more),
// every byte that is neither printable ASCII nor part of a printable UTF-8
// character written as an escape (\r, \t, \x00, \x1b, \xff), so that no
// control sequence, raw line end, NUL or stray UTF-16 byte of the input
// reaches the terminal or cuts the message short. The marks that reorder
// text on the screen (the bidirectional overrides, embeddings and isolates)
// count as control characters too.

#include <string>
#include <string_view>

namespace foliara {

inline constexpr std::size_t kQuotedInputLength = 40;

std::string quotedInput(std::string_view text);

// A message, or a file name in one, as it may reach a terminal: whole, not
// quoted, every control character and reordering mark escaped as in
// quotedInput, and nothing else touched (a backslash stays one, so that
// what quotedInput escaped reads the same through it).
std::string terminalText(std::string_view text);

}  // namespace foliara
