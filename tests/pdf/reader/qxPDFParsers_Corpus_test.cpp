// Real files from other writers: the header is read, startxref leads to a
// cross-reference table with its trailer or to a cross-reference stream whose
// data ends exactly where its /Length says.
#include <gtest/gtest.h>

#include <filesystem>

#include "qxPDFParsers.h"

namespace qx {
namespace {

TEST(ParserCorpus, EveryFileLeadsFromStartXRefToItsCrossReferenceData) {
    const std::filesystem::path corpus = FERRASK_CORPUS_DIR;
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    int tables = 0;
    int streams = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".pdf") continue;
        SCOPED_TRACE(entry.path().string());
        TFileStream file(entry.path().string(), TFileStream::TMode::fmOpenRead);
        TqxPDFStreamReader reader(101, &file);
        EXPECT_LE(static_cast<int>(reader.ReadHeader()), static_cast<int>(TqxPDFVersion::pvPDF17));
        const int64_t offset = reader.FindStartXRef();
        reader.SetPosition(offset);
        if (reader.PeekString(4) == "xref") {
            auto trailer = reader.ReadTrailer();
            EXPECT_NE(trailer->GetValue("/Size"), nullptr);
            ++tables;
            continue;
        }
        ++streams;
        auto object = reader.ParseObject();
        auto* indirect = As<TqxPDFIndirectObject>(object.get());
        ASSERT_NE(indirect, nullptr);
        EXPECT_EQ(reader.CurrentObjectNumber(), indirect->ObjectNumber);
        auto* stream = As<TqxPDFStreamObject>(indirect->Value.get());
        ASSERT_NE(stream, nullptr);
        auto* type = As<TqxPDFNameObject>(stream->Dict->GetValue("/Type"));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->Value, "/XRef");
        auto* length = As<TqxPDFIntegerObject>(stream->Dict->GetValue("/Length"));
        ASSERT_NE(length, nullptr);
        // Asked for one byte less, the reader must find the keyword by itself
        // and give the same bytes plus at most a line end.
        const int64_t start = reader.Position();
        const std::string data(reader.ReadStreamData(length->Value, indirect->ObjectNumber, 0)->Bytes());
        EXPECT_EQ(static_cast<int64_t>(data.size()), length->Value);
        reader.SetPosition(start);
        const std::string searched(reader.ReadStreamData(length->Value - 1, indirect->ObjectNumber, 0)->Bytes());
        EXPECT_EQ(searched.substr(0, data.size()), data);
        EXPECT_LE(searched.size(), data.size() + 2);
    }
    EXPECT_GT(tables, 5);
    EXPECT_GT(streams, 5);
}

}  // namespace
}  // namespace qx
