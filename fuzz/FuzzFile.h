// Inputs handed to code that reads files by name: a file of this process in
// /dev/shm (memory, not disk), rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace qx::fuzz {

// A path in /dev/shm unique to this process, ending in name.
inline std::string ScratchPath(const std::string& name) {
    return "/dev/shm/ferrask-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
    return path;
}

}  // namespace qx::fuzz
