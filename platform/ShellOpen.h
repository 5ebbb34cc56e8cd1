// The desktop's "open" action on a file.
#pragma once

#include <string>

namespace qx {

// Starts the desktop's default application for the file (xdg-open) without a
// shell in between; does not wait and does not report whether it worked.
void ShellOpen(const std::string& fileName);

}  // namespace qx
