/*
 * Records, under one mutex shared by every job of the process, which output folders are in use and
 * which folder levels the process itself created. A claim turns its folder into an absolute path,
 * registers it, and creates each missing level from the root down. The destructor unregisters the
 * claim and, unless Keep was called, removes the created levels that are empty and that no claim
 * lies at or below.
 */
#include "OutputFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "Exception.h"

namespace ferrask {

namespace {

// What the jobs of this process share: the folders they write into, and the
// folders the process created that may still be empty.
std::mutex gLock;
// A multiset because several jobs may claim the same folder; each claim erases exactly one copy,
// through find.
std::multiset<std::string> gInUse;
std::set<std::string> gCreated;

// Compares whole path components: "/a/bc" is not below "/a/b", because the character after the
// prefix must be '/'.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// Removes the created folders that are empty and that no job uses, deepest first.
void RemoveUnusedCreatedFolders() {
    std::vector<std::string> candidates(gCreated.begin(), gCreated.end());
    // Longest first, so a child goes before its parent: "/o/a/b" is removed before "/o/a", whose
    // rmdir would otherwise fail as not empty.
    std::sort(candidates.begin(), candidates.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : candidates) {
        const bool used = std::any_of(gInUse.begin(), gInUse.end(),
                                      [&folder](const std::string& path) { return IsAtOrBelow(path, folder); });
        if (used) continue;
        // A level that is not empty fails rmdir and stays recorded for a later cleanup; one that
        // is already gone is forgotten.
        if (::rmdir(folder.c_str()) == 0 || errno == ENOENT) gCreated.erase(folder);
    }
}

std::string AbsoluteFolder(const std::string& folder) {
    std::string path = std::filesystem::absolute(folder.empty() ? "." : folder).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

TOutputFolderClaim::TOutputFolderClaim(const std::string& folder) : folder_(AbsoluteFolder(folder)) {
    std::lock_guard<std::mutex> guard(gLock);
    gInUse.insert(folder_);
    // The search starts after the leading '/', so the root is never made; the last round takes the
    // whole path, since substr(0, npos) is folder_ itself.
    for (size_t slash = folder_.find('/', 1);; slash = folder_.find('/', slash + 1)) {
        const std::string level = folder_.substr(0, slash);
        if (::mkdir(level.c_str(), 0777) == 0) {
            gCreated.insert(level);
        } else {
            int error = errno;
            struct stat st {};
            // A file in the way also gives EEXIST; it is reported as ENOTDIR, so it is not skipped
            // like an existing folder.
            if (error == EEXIST && (::stat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) error = ENOTDIR;
            if (error != EEXIST) {
                // The claim is withdrawn first, so that levels this call created count as unused
                // and are removed.
                gInUse.erase(gInUse.find(folder_));
                RemoveUnusedCreatedFolders();
                throw qx::Exception("Cannot create folder \"" + level + "\". " + std::strerror(error), error);
            }
        }
        if (slash == std::string::npos) break;
    }
}

TOutputFolderClaim::~TOutputFolderClaim() {
    std::lock_guard<std::mutex> guard(gLock);
    gInUse.erase(gInUse.find(folder_));
    if (!keep_) RemoveUnusedCreatedFolders();
}

}  // namespace ferrask
