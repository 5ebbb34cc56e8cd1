// String and number helpers shared by the whole engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// Keys and hashes of the security handler travel as byte arrays; all other
// byte data as std::string (counted, may hold zero bytes).
using TqxByteArray = std::vector<uint8_t>;

}  // namespace qx
