#include "qxGrowStorage.h"

#include <algorithm>

namespace qx {

void GrowStorage(std::string& bytes, size_t needed, size_t ceiling) {
    if (needed <= bytes.capacity()) return;
    const size_t capacity = std::max(needed, std::min(bytes.capacity() * 2, ceiling));
    // Fresh storage is allocated at the size asked for.
    std::string grown;
    grown.reserve(capacity);
    grown.append(bytes);
    bytes.swap(grown);
}

}  // namespace qx
