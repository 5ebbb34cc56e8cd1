/*
 * Builds a lock job's output folder and path by joining strings: the trimmed typed folder, an
 * optional subfolder and the input's file name, without touching the file system.
 */
#include "OutputPath.h"

#include "qxCstPDFDoc.h"

namespace ferrask {

std::string TrimmedFolder(const std::string& typedFolder) {
    // Every byte up to the space counts as blank, so tabs, newlines and other control characters
    // go too; UTF-8 bytes, above 127 as unsigned, stay.
    auto blank = [](unsigned char c) { return c <= ' '; };
    size_t first = 0, last = typedFolder.size();
    while (first < last && blank(typedFolder[first])) ++first;
    while (last > first && blank(typedFolder[last - 1])) --last;
    return typedFolder.substr(first, last - first);
}

std::string OutputFolderFor(const std::string& typedFolder, const std::string& subfolder) {
    std::string folder = TrimmedFolder(typedFolder);
    auto endWithSlash = [&folder] {
        if (!folder.empty() && folder.back() != '/') folder += '/';
    };
    endWithSlash();
    // "." adds nothing, so files at the top of a mirrored tree go straight into the folder; typed
    // " out " with subfolder "a/b" gives "out/a/b/".
    if (!subfolder.empty() && subfolder != ".") {
        folder += subfolder;
        endWithSlash();
    }
    return folder;
}

std::string OutputPathFor(const std::string& inputFile, const std::string& typedFolder, const std::string& subfolder) {
    return qx::TqxCustomPDFDocument::SaveFileName(OutputFolderFor(typedFolder, subfolder) + FileNamePart(inputFile));
}

std::string FileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace ferrask
