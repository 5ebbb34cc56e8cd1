// Shared by the fuzz targets: what counts as a clean refusal, and the input
// as a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Exception.h"
#include "Stream.h"

namespace qx::fuzz {

inline std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Runs step; an engine exception is a clean refusal of damaged input. Any
// other exception (std::out_of_range, std::bad_alloc, ...) escapes and
// stops the fuzzer as a finding.
template <class Step>
bool Refused(Step&& step) {
    try {
        step();
        return false;
    } catch (const Exception&) {
        return true;
    }
}

}  // namespace qx::fuzz
