/*
 * Turns one command line into the list of files to lock. Paths go in as given, folders are walked
 * for .pdf files under -r, and lists, or "-" for standard input, add paths one a line. Unreadable
 * folders or lists, and trees without a PDF, become tasks that already carry a failure, so the run
 * goes on. RefuseSameOutputs then fails each later task whose output path an earlier one has.
 */
#include "BatchTasks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "OutputPath.h"

namespace fs = std::filesystem;

namespace pdflock {

namespace {

// The comparison ignores case, so "a.PDF" counts as well as "a.pdf".
bool HasPdfExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

std::string SystemReason(const std::string& what, const fs::path& path, int error) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(path, ignored);
    // The path is shown absolute when it can be made so, else as given, followed by the system's
    // text for the error number.
    return "Cannot " + what + " \"" + (absolute.empty() ? path : absolute).string() + "\". " + std::strerror(error);
}

// A folder or a list that cannot be read, or a tree without a PDF.
TTask FailedSource(const fs::path& source, const std::string& reason) {
    TTask task;
    task.input = source.string();
    task.failure = ferrask::TLockFailure::InputUnreadable;
    task.reason = reason;
    task.isPdf = false;
    return task;
}

// Every .pdf below root, each going to the matching subfolder of the output
// folder; a folder that cannot be read becomes a failure of its own. The
// output folder, when it lies inside the tree, is not walked: its files are
// earlier results. Links to folders are not followed, so no walk loops.
std::vector<TTask> TasksBelow(const fs::path& root, const std::string& outputFolder) {
    std::vector<TTask> tasks;
    std::error_code error;
    // A folder that TrimmedFolder makes empty means the current one; weakly_canonical also handles
    // an output folder that does not exist yet.
    const fs::path output = fs::weakly_canonical(ferrask::TrimmedFolder(outputFolder).empty()
                                                     ? fs::path(".")
                                                     : fs::path(ferrask::TrimmedFolder(outputFolder)),
                                                 error);
    // Folders wait on a stack rather than in recursion; their order does not matter, since the
    // tasks are sorted at the end.
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = pending.back();
        pending.pop_back();
        fs::directory_iterator it(folder, error);
        if (error) {
            tasks.push_back(FailedSource(folder, SystemReason("read folder", folder, error.value())));
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            // is_directory follows links, so the is_symlink test is what keeps links to folders
            // from being walked.
            if (entry.is_directory(error) && !entry.is_symlink(error)) {
                if (fs::weakly_canonical(entry.path(), error) != output) pending.push_back(entry.path());
            } else if (HasPdfExtension(entry.path()) && !entry.is_directory(error)) {
                TTask task;
                task.input = entry.path().string();
                // For root "in" and file "in/a/b.pdf": subfolder "a", shownName "a/b.pdf"; a file
                // directly in the root gets subfolder ".".
                task.subfolder = entry.path().parent_path().lexically_relative(root).string();
                task.shownName = entry.path().lexically_relative(root).string();
                tasks.push_back(task);
            }
        }
        // An error while listing ends the iteration; the files found before it stay, and the
        // folder adds a failure of its own.
        if (error) tasks.push_back(FailedSource(folder, SystemReason("read folder", folder, error.value())));
    }
    std::sort(tasks.begin(), tasks.end(), [](const TTask& a, const TTask& b) { return a.input < b.input; });
    if (tasks.empty()) tasks.push_back(FailedSource(root, "no .pdf file below it"));
    return tasks;
}

void AddInput(const std::string& input, const TLockCommandLine& line, std::vector<TTask>& tasks) {
    std::error_code error;
    // Anything that is not a folder, a missing path included, becomes a task as given, with no
    // check here.
    if (!fs::is_directory(input, error)) {
        TTask task;
        task.input = input;
        tasks.push_back(task);
    } else if (line.recursive) {
        std::string root = input;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        auto below = TasksBelow(root, line.outputFolder);
        tasks.insert(tasks.end(), below.begin(), below.end());
    } else {
        throw TUsageError{input + " is a folder (use -r to lock the files below it)"};
    }
}

// The paths a list names, one a line; an empty line names nothing.
void AddListed(const std::string& listFile, const TLockCommandLine& line, std::vector<TTask>& tasks) {
    std::ifstream file;
    if (listFile != "-") {
        file.open(listFile);
        if (!file) {
            tasks.push_back(FailedSource(listFile, SystemReason("read list", listFile, errno)));
            return;
        }
    }
    std::istream& in = listFile == "-" ? std::cin : file;
    for (std::string path; std::getline(in, path);) {
        if (!path.empty() && path.back() == '\r') path.pop_back();
        if (!path.empty()) AddInput(path, line, tasks);
    }
}

}  // namespace

std::vector<TTask> CollectTasks(const TLockCommandLine& line) {
    std::vector<TTask> tasks;
    for (const std::string& input : line.inputs) AddInput(input, line, tasks);
    for (const std::string& list : line.listFiles) AddListed(list, line, tasks);
    return tasks;
}

void RefuseSameOutputs(std::vector<TTask>& tasks, const std::string& outputFolder) {
    // Keyed by the canonical absolute path, so "out/a.pdf" and "out/./a.pdf" collide.
    std::map<fs::path, const TTask*> firstFor;  // output path (links followed) -> first file going there
    for (TTask& task : tasks) {
        if (task.failure != ferrask::TLockFailure::None) continue;
        const std::string output = ferrask::OutputPathFor(task.input, outputFolder, task.subfolder);
        std::error_code ignored;
        const fs::path key = fs::weakly_canonical(fs::absolute(output, ignored), ignored);
        const auto [first, inserted] = firstFor.emplace(key, &task);
        if (inserted) continue;
        task.failure = ferrask::TLockFailure::SameOutput;
        task.reason = "same output path as " + first->second->input + " in this batch: " + output;
    }
}

}  // namespace pdflock
