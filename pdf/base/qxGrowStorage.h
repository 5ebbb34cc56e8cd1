// Capacity growth of byte strings with a ceiling.
#pragma once

#include <cstddef>
#include <string>

namespace qx {

// Makes bytes' storage hold at least `needed` bytes: twice its present
// capacity, but not beyond `ceiling` (nor below needed). std::string::reserve
// itself may round up to twice the old capacity, past any ceiling.
void GrowStorage(std::string& bytes, size_t needed, size_t ceiling);

}  // namespace qx
