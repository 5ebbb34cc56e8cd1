// Damaged and hostile files that the fuzzers found mishandled: each must be
// refused with an engine exception (and, under the sanitizers, without any
// memory fault on the way out).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PdfFileBuilder.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::XRefEntry;

namespace {

// Catalog 1 and page tree 2 inside object stream 10 with the given header
// and body, page 3 outside, listed by a cross-reference stream.
std::string WithObjectStream(const std::string& streamDict, const std::string& body) {
    PdfFileBuilder pdf;
    pdf.Stream(10, "/Type /ObjStm " + streamDict, body);
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
    std::vector<XRefEntry> entries = pdf.PendingEntries();
    entries.push_back({1, 'c', 0, 0, 10, 0});
    entries.push_back({2, 'c', 0, 0, 10, 1});
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });
    pdf.XRefStream(11, entries, "/Size 12 /Root 1 0 R");
    return pdf.Bytes();
}

struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    const char* messagePart;  // a part of the refusal's message
};

const HostileCase kCases[] = {
    // The object stream's reader outlived the decoded data it reads when the
    // header of the stream failed to parse.
    {"ObjectStreamHeaderNotANumber",
     [] { return WithObjectStream("/N 2 /First 8", "1 0 two 9 << /Type /Catalog /Pages 2 0 R >>"); },
     "is not a valid integer value"},
};

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsRefusedWithAnEngineException) {
    const HostileCase& c = GetParam();
    PdfFileBuilder file("");
    file.Raw(c.bytes());
    const std::string path = file.Save(std::string(c.name) + ".pdf").string();
    TqxPDFDocument doc;
    try {
        doc.LoadFromFile(path);
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(FoundByFuzzing, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
