// The owner password the lock job encrypts with.
#pragma once

#include <string>

namespace ferrask {

// FERRASK_OWNER_PASSWORD when it is set and not empty, else the program's
// default. Never shown, logged or stored in conf.ini.
std::string LockOwnerPassword();

}  // namespace ferrask
