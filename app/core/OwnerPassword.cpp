#include "OwnerPassword.h"

#include <cstdlib>

namespace ferrask {

std::string LockOwnerPassword() {
    // An empty owner password would let anybody open the file as owner.
    const char* configured = std::getenv("FERRASK_OWNER_PASSWORD");
    if (configured && *configured) return configured;
    return "93R.;p.Wdxz>mku27";
}

}  // namespace ferrask
