#pragma once

#include <string>
#include <string_view>

namespace cw {

// The development language's text for an English one: "[Šţéépš: {0}]". Letters take accents, the
// text grows by 40% (letters doubled, spread over it) and brackets mark where it starts and ends,
// so a text that bypasses the table, runs over or is cut off shows at a glance. "{0}" and line
// breaks stay as they are.
std::string PseudoText(std::string_view english);

}  // namespace cw
