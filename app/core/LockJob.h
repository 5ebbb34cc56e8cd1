// The lock job: one Qt-free function that the window's run button and pdflock share.
#pragma once

#include <string>

namespace ferrask {

// What one lock job reports.
struct TLockResult {
    bool Success = false;
    // The text shown to the user (UTF-8): "<name> успешно закрыт." or
    // "Произошла ошибка. <name> не закрыт."
    std::string Message;
    // Why it failed, in English, for callers that may show it; empty on success.
    std::string Reason;
    // Where the locked file was (or would have been) written.
    std::string OutputPath;
};

// Locks inputFile into outputFolder, both as the user typed them: the output
// keeps the input's file name.
TLockResult LockFile(const std::string& inputFile, const std::string& outputFolder);

// Tunes the memory allocator for lock jobs. Call once at the start of the
// program, before any thread is started.
void PrepareProcessForLockJobs();

}  // namespace ferrask
