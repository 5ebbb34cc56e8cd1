// Where a lock job writes: one rule for the window, the lock job and pdflock.
#pragma once

#include <string>

namespace ferrask {

// The output folder as the user typed it, blanks and control characters at
// both ends removed. This is the only change the typed folder ever gets: the
// folder created and the folder written to are both this one.
std::string TrimmedFolder(const std::string& typedFolder);

// The folder the locked copy goes to: the typed folder (trimmed once), then
// `subfolder` as it is (a path below it, for a mirrored tree), with a
// trailing "/"; empty for the current folder.
std::string OutputFolderFor(const std::string& typedFolder, const std::string& subfolder = {});

// The locked copy's path: that folder and the input's file name, with ".pdf"
// appended as the save appends it.
std::string OutputPathFor(const std::string& inputFile, const std::string& typedFolder,
                          const std::string& subfolder = {});

// The file-name part of a path: what follows the last "/".
std::string FileNamePart(const std::string& path);

}  // namespace ferrask
