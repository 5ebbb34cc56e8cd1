// pdflock --info over the corpus, judged by poppler's pdfinfo: every file that
// qpdf --check accepts reports the page count pdfinfo reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "pdf/security/RunTool.h"

using qx::test::RunTool;
using qx::test::ToolAvailable;

namespace {

// Every .pdf below the corpus folder, sorted so results come in a stable order; with the
// error_code form a missing corpus gives an empty list instead of an exception.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FERRASK_CORPUS_DIR, error))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The number after "key": in a line of JSON, or -1.
long long JsonNumber(const std::string& line, const std::string& key) {
    std::smatch match;
    // The key is put into the pattern as written; the number may be negative.
    if (!std::regex_search(line, match, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -1;
    return std::stoll(match[1]);
}

std::string JsonText(const std::string& line, const std::string& key) {
    std::smatch match;
    // The text between the quotes after the key, up to the first quote that follows; an empty
    // string when the key is absent.
    if (!std::regex_search(line, match, std::regex("\"" + key + "\":\"([^\"]*)\""))) return "";
    return match[1];
}

long long PdfinfoPages(const std::string& file) {
    std::smatch match;
    std::string out = RunTool({"pdfinfo", file}).output;
    // The count on pdfinfo's "Pages:" line, or -1 when there is none.
    if (!std::regex_search(out, match, std::regex("Pages:\\s+([0-9]+)"))) return -1;
    return std::stoll(match[1]);
}

}  // namespace

TEST(PdflockInfo, PageCountsMatchPdfinfoForEveryFileQpdfAccepts) {
    // pdfinfo is probed by the exit status of its -v run.
    if (!ToolAvailable("qpdf") || RunTool({"pdfinfo", "-v"}).status != 0) GTEST_SKIP() << "qpdf or pdfinfo missing";
    std::vector<std::string> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "corpus not present";
    int judged = 0;
    for (const std::string& file : files) {
        // Files that qpdf --check rejects are neither judged nor counted.
        if (RunTool({"qpdf", "--check", file}).status != 0) continue;
        ++judged;
        auto result = RunTool({FERRASK_PDFLOCK, "--info", file});
        EXPECT_EQ(result.status, 0) << file << "\n" << result.output;
        EXPECT_EQ(JsonNumber(result.output, "pages"), PdfinfoPages(file)) << result.output;
        EXPECT_EQ(JsonText(result.output, "opened"), "owner") << result.output;
    }
    // More than 20 files must have been compared, so a corpus that qpdf mostly rejects cannot pass
    // unnoticed.
    EXPECT_GT(judged, 20);
}

TEST(PdflockInfo, RefusedFileAndMissingFileFailTheRun) {
    const std::string locked =
        FERRASK_CORPUS_DIR "/005-libreoffice-writer-password/libreoffice-writer-password.pdf";
    const std::string plain = FERRASK_CORPUS_DIR "/001-trivial/minimal-document.pdf";
    if (!std::filesystem::exists(locked) || !std::filesystem::exists(plain)) GTEST_SKIP() << "corpus not present";

    auto good = RunTool({FERRASK_PDFLOCK, "--info", plain});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(JsonText(good.output, "producer"), "pdfTeX-1.40.23") << good.output;

    // A readable, a refused and a missing file in one run: one line for each, in the order given,
    // and status 1 because not all succeeded.
    auto mixed = RunTool({FERRASK_PDFLOCK, "--info", plain, locked, "/nonexistent/none.pdf"});
    EXPECT_EQ(mixed.status, 1);
    std::istringstream lines(mixed.output);
    std::vector<std::string> line(3);
    for (auto& l : line) std::getline(lines, l);
    EXPECT_EQ(JsonNumber(line[0], "pages"), 1);
    EXPECT_EQ(JsonText(line[1], "opened"), "refused") << line[1];
    // A refused file still gives a line, with 0 pages and encrypted true.
    EXPECT_EQ(JsonNumber(line[1], "pages"), 0);
    EXPECT_NE(line[1].find("\"encrypted\":true"), std::string::npos) << line[1];
    // The missing file's line carries an error name and a message in place of document fields.
    EXPECT_EQ(JsonText(line[2], "error"), "qx::qxCstPDFDoc::EFileNotFound") << line[2];
    EXPECT_EQ(JsonText(line[2], "message"), "/nonexistent/none.pdf File Not Found");

    // --info with no file at all is a usage error, status 2.
    EXPECT_EQ(RunTool({FERRASK_PDFLOCK, "--info"}).status, 2);
}
