// pdflock --info: what the engine reads from each file, one JSON line per file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pdflock {

// Loads each file and writes one line of JSON for it. Returns 0 when every
// file loaded, 1 otherwise.
int RunInfo(const std::vector<std::string>& files, std::ostream& out);

}  // namespace pdflock
