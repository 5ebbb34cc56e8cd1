// Cross-reference tables and streams, trailer values, the file identifier,
// object streams and /Encrypt, read from fixtures built in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "ParsedBytes.h"
#include "pdf/support/PdfFileBuilder.h"
#include "qxCstPDFDocErrors.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::XRefEntry;

namespace {

using Parsed = qx::test::ParsedBytes;

// The minimal objects of a document: catalog 1, page tree 2, page 3.
void BasicObjects(PdfFileBuilder& pdf) {
    // Catalog 1 names the tree 2 through /Pages, whose /Kids hold page 3. The tests below add
    // their tables or streams after these three objects.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
}

// The tests read 0 as "no offset", as for a free entry or for an entry the table never listed.
int64_t OffsetOf(const Parsed& parsed, int n) { return parsed.loader.GetObjectOffset(n); }

// Constructs the fixture only to run the parse. An exception of any type other than E propagates
// and fails the calling test. The sentinel string lets callers check with EXPECT_NE that some E
// was thrown.
template <class E>
std::string MessageOf(const std::string& bytes) {
    try {
        Parsed parsed(bytes);
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

TEST(XRefTables, NewerSectionsWinAndFreeEntriesHideOlderOnes) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    pdf.Object(4, "<< /Producer (old) >>");
    // The offsets returned by Object let the test compare where each version of objects 5 and 7
    // was written.
    int64_t old5 = pdf.Object(5, "(five, old)");
    int64_t old7 = pdf.Object(7, "(seven)");
    pdf.Object(6, "<< /Type /Catalog /Pages 2 0 R >>");
    int64_t first = pdf.Table("<< /Size 8 /Root 1 0 R /Info 4 0 R >>");
    int64_t new5 = pdf.Object(5, "(five, new)");
    // The update lists the newly written object 5 plus a free entry for 7 with generation 1,
    // sorted by object number before the table is written.
    std::vector<XRefEntry> update = pdf.PendingEntries();
    update.push_back({7, 'f', 0, 1});
    std::sort(update.begin(), update.end(), [](auto& a, auto& b) { return a.number < b.number; });
    // The newer section names /Root 6 and links back to the first through /Prev, so its entries
    // and values take precedence wherever both sections have them.
    pdf.XRefTable(update, "<< /Size 8 /Root 6 0 R /Prev " + std::to_string(first) + " >>");

    Parsed parsed(pdf.Bytes());
    EXPECT_NE(old5, new5);
    EXPECT_EQ(OffsetOf(parsed, 5), new5);
    EXPECT_NE(old7, 0);
    EXPECT_EQ(OffsetOf(parsed, 7), 0);  // deleted by the update
    EXPECT_EQ(parsed.loader.Index().Find(7).Kind, TqxXRefEntry::TKind::Free);
    EXPECT_EQ(parsed.model.Trailer->RootObjectNumber, 6);  // newest /Root
    ASSERT_TRUE(parsed.model.Trailer->Info);               // only in the older trailer
    EXPECT_EQ(parsed.model.Trailer->Info->ObjectNumber, 4);
    // This is 8, one past entry 7, the highest number listed. Compare the streams test below,
    // where it follows the entries and not /Size.
    EXPECT_EQ(parsed.model.ObjectStore->LastObjectNumber(), 8);
    EXPECT_FALSE(parsed.encrypted);
    EXPECT_TRUE(parsed.loader.IsReading());
}

TEST(XRefTables, SubsectionWithCountZeroEndsTheTable) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    std::vector<XRefEntry> entries = pdf.PendingEntries();
    int64_t at = pdf.Offset();
    // A subsection header with a count of zero ends the table there, so the entries the builder
    // writes after it are never read.
    pdf.Raw("xref\n0 0\n");
    std::string rest;
    pdf.XRefTable(entries, "<< /Size 4 /Root 1 0 R >>", false);
    // startxref points at this hand-written header, not at the table the builder wrote after it.
    pdf.StartXRef(at);
    Parsed parsed(pdf.Bytes());
    // Nothing was read, so object 1 has no offset even though it is present in the bytes.
    EXPECT_TRUE(parsed.loader.Index().Empty());
    EXPECT_EQ(OffsetOf(parsed, 1), 0);
}

TEST(XRefTables, StartXRefMayPointOneWhiteSpaceByteEarly) {
    struct Case {
        std::string before;
        bool ok;
    };
    // One byte of white space before the table is accepted, but CR LF, which is two bytes, is not.
    for (const Case& c : {Case{" ", true}, Case{"\n", true}, Case{"\r\n", false}}) {
        PdfFileBuilder pdf;
        BasicObjects(pdf);
        std::vector<XRefEntry> entries = pdf.PendingEntries();
        pdf.Raw(c.before);
        int64_t at = pdf.XRefTable(entries, "<< /Size 4 /Root 1 0 R >>", false);
        // startxref points at the start of the extra white space, c.before.size() bytes before the
        // table.
        pdf.StartXRef(at - static_cast<int64_t>(c.before.size()));
        if (c.ok) {
            Parsed parsed(pdf.Bytes());
            EXPECT_EQ(parsed.model.Trailer->RootObjectNumber, 1);
        } else {
            EXPECT_EQ(MessageOf<qxCstPDFDoc::EPDFFileCorruptedError>(pdf.Bytes()), "File is corrupted");
        }
    }
}

// A hybrid file's hidden stream belongs to its table's section, whether an
// older section follows or not.
TEST(XRefTables, XRefStmIsFollowedWithOrWithoutPrev) {
    for (bool withPrev : {false, true}) {
        PdfFileBuilder pdf;
        BasicObjects(pdf);
        int64_t first = pdf.Table("<< /Size 4 /Root 1 0 R >>");
        int64_t eight = pdf.Object(8, "(only in the stream)");
        std::vector<XRefEntry> streamEntries = pdf.PendingEntries();
        // Object 8 is listed only by the hidden stream, object 9, which has field widths 1, 4 and
        // 2.
        int64_t stm = pdf.XRefStream(9, streamEntries, "/Size 10", {1, 4, 2}, true, false);
        std::string trailer = "<< /Size 10 /Root 1 0 R /XRefStm " + std::to_string(stm);
        if (withPrev) trailer += " /Prev " + std::to_string(first);
        // The visible table lists only the free entry 0, so object 8's offset can come only from
        // /XRefStm.
        pdf.XRefTable({{0, 'f', 0, 65535}}, trailer + " >>");
        Parsed parsed(pdf.Bytes());
        EXPECT_EQ(OffsetOf(parsed, 8), eight) << withPrev;
    }
}

TEST(XRefTables, PrevCycleAndWrongKindsFailCleanly) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    // The table about to be written starts at this offset, so its /Prev points at itself.
    int64_t at = pdf.Offset();
    pdf.Table("<< /Size 4 /Root 1 0 R /Prev " + std::to_string(at) + " >>");
    EXPECT_EQ(MessageOf<qxCstPDFDoc::ECrossReferenceError>(pdf.Bytes()),
              "Cross-reference sections form a cycle at offset " + std::to_string(at));

    PdfFileBuilder wrong;
    BasicObjects(wrong);
    // /Prev must be a number and /Root must be a reference. A name or a bare integer is refused
    // with a type error whose text the test leaves open.
    wrong.Table("<< /Size 4 /Root 1 0 R /Prev /Name >>");
    EXPECT_NE(MessageOf<ETypeError>(wrong.Bytes()), "(no exception)");

    PdfFileBuilder badRoot;
    BasicObjects(badRoot);
    badRoot.Table("<< /Size 4 /Root 1 >>");
    EXPECT_NE(MessageOf<ETypeError>(badRoot.Bytes()), "(no exception)");
}

TEST(XRefTables, EntriesEndingInASingleLineFeedAreRead) {
    PdfFileBuilder pdf;
    int64_t one = pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    int64_t two = pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    int64_t at = pdf.Offset();
    // Pads an offset to the ten digits of a table entry, so 15 gives 0000000015. With the tail,
    // each entry is 19 bytes long and ends in LF alone.
    auto entry = [](int64_t offset, const char* tail) {
        std::string digits = std::to_string(offset);
        return std::string(10 - digits.size(), '0') + digits + tail;
    };
    pdf.Raw("xref\n0 3\n0000000000 65535 f\n" + entry(one, " 00000 n\n") + entry(two, " 00000 n\n") +
            "trailer\n<< /Size 3 /Root 1 0 R >>\n");
    pdf.StartXRef(at);
    Parsed parsed(pdf.Bytes());
    EXPECT_EQ(OffsetOf(parsed, 1), one);
    EXPECT_EQ(OffsetOf(parsed, 2), two);
    EXPECT_EQ(parsed.model.Trailer->RootObjectNumber, 1);
}

TEST(XRefTables, EntryThatIsNotANumberFailsTheConversion) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    int64_t at = pdf.Offset();
    // The second entry's offset field contains an x, and that field's text is what the conversion
    // error reports.
    pdf.Raw("xref\n0 2\n0000000000 65535 f\r\n00000x0009 00000 n\r\ntrailer\n<< /Root 1 0 R >>\n");
    pdf.StartXRef(at);
    EXPECT_EQ(MessageOf<EConvertError>(pdf.Bytes()), "'00000x0009' is not a valid integer value");
}

// Cross-reference streams written by hand, uncompressed, to control every byte.
TEST(XRefStreams, WidthsAndIndexPlaceEntries) {
    struct Case {
        std::string w;
        std::string index;
        std::string data;
        std::vector<std::tuple<int, int, int64_t, int>> expected;  // number, type, field 2, field 3
    };
    // With /W [1 2 1] each entry is four bytes: a type byte, a two-byte big-endian field and a
    // one-byte field. /Index [0 3 10 2] numbers the five entries 0, 1, 2, 10 and 11. For example,
    // 01 01 10 07 gives type 1, offset 0x0110 = 272 and generation 7.
    std::vector<Case> cases = {
        {"[1 2 1]", "/Index [0 3 10 2]",
         std::string("\x00\x00\x00\xff" "\x01\x00\x10\x00" "\x02\x00\x05\x03" "\x01\x01\x00\x00" "\x01\x01\x10\x07", 20),
         {{0, 0, 0, 255}, {1, 1, 16, 0}, {2, 2, 5, 3}, {10, 1, 256, 0}, {11, 1, 272, 7}}},
        // Without a type field every entry is of type 1.
        {"[0 2 1]", "/Index [0 2]", std::string("\x00\x10\x00" "\x00\x20\x01", 6), {{0, 1, 16, 0}, {1, 1, 32, 1}}},
        // An empty run in between lists nothing.
        {"[1 2 1]", "/Index [5 1 0 0 7 1]", std::string("\x01\x00\x10\x00" "\x01\x00\x20\x00", 8),
         {{5, 1, 16, 0}, {7, 1, 32, 0}}},
    };
    for (const Case& c : cases) {
        PdfFileBuilder pdf;
        BasicObjects(pdf);
        // The cross-reference stream is object 20 itself, with /Size 21 covering its own number,
        // and startxref points straight at it.
        int64_t at = pdf.Stream(20, "/Type /XRef /Size 21 /Root 1 0 R /W " + c.w + " " + c.index, c.data);
        pdf.StartXRef(at);
        Parsed parsed(pdf.Bytes());
        const TqxXRefIndex& index = parsed.loader.Index();
        size_t filled = 0;
        // Counts every number whose kind is set, so any stray entry outside the expected list
        // would change the count.
        for (int64_t n = 0; n < index.Size(); ++n) filled += index.Find(n).Kind != TqxXRefEntry::TKind::Unset;
        EXPECT_EQ(filled, c.expected.size()) << c.w << c.index;
        for (auto [number, type, field2, field3] : c.expected) {
            const TqxXRefEntry& entry = index.Find(number);
            EXPECT_EQ(static_cast<int>(entry.Kind), type + 1) << number;  // the kinds in type order, after Unset
            // A free entry keeps no offset, so OffsetOrStream is 0 for type 0. For type 2 it holds
            // the object stream number, which is 5 in the first case.
            EXPECT_EQ(entry.OffsetOrStream, type == 0 ? 0 : field2) << number;
            EXPECT_EQ(entry.GenerationOrIndex, field3) << number;
        }
    }
}

TEST(XRefStreams, NewerFreeEntryReplacesOlderInUseEntryAlongPrev) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    int64_t four = pdf.Object(4, "(four)");
    int64_t first = pdf.XRefStream(10, pdf.PendingEntries(), "/Size 11 /Root 1 0 R");
    // The newer stream frees object 4 with generation 1 and links to the first stream by /Prev, so
    // the older in-use entry must lose.
    pdf.XRefStream(11, {{4, 'f', 0, 1}}, "/Size 12 /Prev " + std::to_string(first));
    Parsed parsed(pdf.Bytes());
    EXPECT_NE(four, 0);
    EXPECT_EQ(parsed.loader.Index().Find(4).Kind, TqxXRefEntry::TKind::Free);
    EXPECT_EQ(parsed.loader.GetObjectOffset(4), 0);
    EXPECT_NE(parsed.loader.GetObjectOffset(3), 0);
    EXPECT_EQ(parsed.model.Trailer->RootObjectNumber, 1);
    // This is one past entry 4, the highest number listed, rather than the /Size 12 of the newest
    // stream.
    EXPECT_EQ(parsed.model.ObjectStore->LastObjectNumber(), 5);
}

TEST(XRefStreams, PrevMayLeadToAClassicTable) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    int64_t first = pdf.Table("<< /Size 4 /Root 1 0 R /Info 3 0 R >>");
    int64_t five = pdf.Object(5, "(five)");
    // A stream section whose /Prev leads to a classic table: object 5 comes from the stream, while
    // object 3 and /Root come from the table.
    pdf.XRefStream(6, pdf.PendingEntries(), "/Size 7 /Prev " + std::to_string(first));
    Parsed parsed(pdf.Bytes());
    EXPECT_EQ(OffsetOf(parsed, 5), five);
    EXPECT_NE(OffsetOf(parsed, 3), 0);
    EXPECT_EQ(parsed.model.Trailer->RootObjectNumber, 1);
}

TEST(XRefStreams, DecodeParmsWithoutAPredictorLeaveTheRowsAlone) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    // Two four-byte rows under /W [1 2 1], each of type 1, at offsets 0x0010 and 0x0020.
    std::string rows("\x01\x00\x10\x00" "\x01\x00\x20\x00", 8);
    int64_t at = pdf.Stream(20, "/Type /XRef /Size 21 /Root 1 0 R /W [1 2 1] /Index [7 2] /Filter /FlateDecode "
                                "/DecodeParms << /Columns 4 >>",
                            qx::test::Deflate(rows));
    pdf.StartXRef(at);
    Parsed parsed(pdf.Bytes());
    // The values 16 and 32 show that the inflated rows were read as they are, with nothing taken
    // off each row for a predictor.
    EXPECT_EQ(parsed.loader.GetObjectOffset(7), 16);
    EXPECT_EQ(parsed.loader.GetObjectOffset(8), 32);
}

TEST(XRefStreams, WrongWidthsFailCleanly) {
    // [0 0 0]: entries of no bytes would let /Size alone ask for millions of them.
    for (std::string w : {"[1 2]", "[1 9 1]", "[-1 2 1]", "[0 0 0]"}) {
        PdfFileBuilder pdf;
        BasicObjects(pdf);
        int64_t at = pdf.Stream(20, "/Type /XRef /Size 21 /Root 1 0 R /W " + w, std::string(8, '\0'));
        pdf.StartXRef(at);
        EXPECT_EQ(MessageOf<qxCstPDFDoc::ECrossReferenceError>(pdf.Bytes()), "Invalid /W in cross-reference stream")
            << w;
    }
}

// Each row is a tag byte followed by columns bytes. Tags 0 to 4 select None, Sub, Up, Average or
// Paeth, and a missing left or up byte counts as zero.
TEST(PNGPrediction, RowsDecodeByTag) {
    struct Case {
        std::string input;
        int columns;
        std::string expected;
    };
    // Worked Average case: the second row's first byte is 1 + floor((0 + 10) / 2) = 6, and its
    // second is 1 + floor((6 + 20) / 2) = 14, which is 0E. In the Sub case, FF + 02 = 0x101, and
    // only 01 is kept.
    std::vector<Case> cases = {
        // Up over the previous row 01 02 03 04.
        {std::string("\x02\x01\x02\x03\x04" "\x02\x01\x01\x01\x01", 10), 4,
         std::string("\x01\x02\x03\x04" "\x02\x03\x04\x05", 8)},
        // Paeth on the first row equals Sub.
        {std::string("\x04\x05\x01\x01", 4), 3, std::string("\x05\x06\x07", 3)},
        {std::string("\x01\x05\x01\x01", 4), 3, std::string("\x05\x06\x07", 3)},
        // Average: x + floor((left + up) / 2).
        {std::string("\x02\x0a\x14" "\x03\x01\x01", 6), 2, std::string("\x0a\x14" "\x06\x0e", 4)},
        // Sub wraps modulo 256.
        {std::string("\x01\xff\x02", 3), 2, std::string("\xff\x01", 2)},
        // None keeps the row's bytes, and they are the next row's up bytes.
        {std::string("\x00\x01\x02" "\x02\x01\x01", 6), 2, std::string("\x01\x02" "\x02\x03", 4)},
        // A short last row is decoded as far as it goes.
        {std::string("\x02\x01\x02\x03" "\x02\x01", 6), 3, std::string("\x01\x02\x03" "\x02", 4)},
    };
    for (const Case& c : cases) {
        TMemoryStream source(c.input);
        EXPECT_EQ(TqxDocumentLoader::DecodePNGPrediction(source, c.columns)->Bytes(), c.expected);
    }
    // Tag 5 is outside 0 to 4, so the first row is refused with the named exception.
    TMemoryStream bad(std::string("\x05\x01\x02", 3));
    try {
        TqxDocumentLoader::DecodePNGPrediction(bad, 2);
        FAIL() << "tag 5 accepted";
    } catch (const qxCstPDFDoc::EImproperPNGAlgorithm& e) {
        EXPECT_STREQ(e.what(), "Improper PNG algorithm tag in stream");
    }
}

// Each case sets p = a + b - c and picks whichever of a, b and c lies closest to p. For example,
// (10, 12, 14) gives p = 8, with distances 2, 4 and 6.
TEST(PNGPrediction, PaethPicksTheNearestNeighbour) {
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(10, 20, 10), 20);  // p = 20: b is exact
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(20, 10, 10), 20);  // p = 20: a is exact
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(10, 12, 14), 10);  // p = 8: a nearest
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(5, 5, 5), 5);      // ties go to a
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(0, 100, 90), 0);   // p = 10: a nearest
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(100, 0, 90), 0);   // p = 10: b nearest
    EXPECT_EQ(TqxDocumentLoader::PaethPredictor(50, 60, 55), 55);  // p = 55: c exact
}

TEST(ObjectStreams, EachStreamIsReadOnceAndItsObjectsStored) {
    PdfFileBuilder pdf;
    int first10 = 0, first11 = 0;
    // ObjectStreamBody returns the stream's body and sets first10 to the value written as /First.
    std::string body10 = qx::test::ObjectStreamBody(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {4, "<< /Ref 6 0 R >>"}, {7, "(seven)"}}, first10);
    std::string body11 = qx::test::ObjectStreamBody({{5, "(five)"}}, first11);
    pdf.Stream(10, "/Type /ObjStm /N 3 /First " + std::to_string(first10) + " /Filter /FlateDecode",
               qx::test::Deflate(body10));
    pdf.Stream(11, "/Type /ObjStm /N 1 /First " + std::to_string(first11), body11);  // uncompressed
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
    pdf.Object(6, "(six)");
    std::vector<XRefEntry> entries = pdf.PendingEntries();
    // Compressed entries name the stream and the index within it: objects 1, 4 and 7 are items 0,
    // 1 and 2 of stream 10, and object 5 is item 0 of stream 11.
    entries.push_back({1, 'c', 0, 0, 10, 0});
    entries.push_back({4, 'c', 0, 0, 10, 1});
    entries.push_back({5, 'c', 0, 0, 11, 0});
    entries.push_back({7, 'c', 0, 0, 10, 2});
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });
    // Object 7 lives in stream 10 again, after an entry of stream 11.
    pdf.XRefStream(12, entries, "/Size 13 /Root 1 0 R");
    // Parsing alone fills the store with the compressed objects, and the counts below check that
    // none was stored twice.
    Parsed parsed(pdf.Bytes());

    TqxPDFObjectStore& store = *parsed.model.ObjectStore;
    auto countOf = [&](int n) {
        int count = 0;
        for (int i = 0; i < store.Count(); ++i) count += store.GetObject(i)->ObjectNumber == n ? 1 : 0;
        return count;
    };
    EXPECT_EQ(countOf(1), 1);
    EXPECT_EQ(countOf(4), 1);
    EXPECT_EQ(countOf(5), 1);
    EXPECT_EQ(countOf(7), 1);
    EXPECT_EQ(countOf(6), 1);  // loaded from its offset by the walk of object 4
    TqxPDFIndirectObject* four = store.GetObject(store.IndexOf(Parsed::kDocumentID, 4, 0));
    EXPECT_EQ(four->UseCount, 1);
    TqxPDFIndirectObject* catalog = store.GetObject(store.IndexOf(Parsed::kDocumentID, 1, 0));
    EXPECT_EQ(catalog->UseCount, 0);  // stored for the model reading, not walked
    auto* five = As<TqxPDFStringObject>(store.GetObject(store.IndexOf(Parsed::kDocumentID, 5, 0))->Value.get());
    ASSERT_TRUE(five);
    EXPECT_EQ(five->GetContent(), "five");
}

TEST(TrailerValues, FileIdentifierByKind) {
    struct Case {
        std::string id;
        std::string extraObject;
        bool ok;
    };
    // Three cases: a direct array, a reference to an array held in object 9, and a string that is
    // not an array.
    for (const Case& c : {Case{"[<0123456789ABCDEF0123456789ABCDEF> <00>]", "", true},
                          Case{"9 0 R", "[<0123456789ABCDEF0123456789ABCDEF> <00>]", true},
                          Case{"(not an array)", "", false}}) {
        PdfFileBuilder pdf;
        BasicObjects(pdf);
        if (!c.extraObject.empty()) pdf.Object(9, c.extraObject);
        pdf.Table("<< /Size 10 /Root 1 0 R /ID " + c.id + " >>");
        Parsed parsed(pdf.Bytes());
        if (!c.ok) {  // identifies nothing: read as a file without one
            EXPECT_FALSE(parsed.model.Trailer->ID) << c.id;
            continue;
        }
        ASSERT_TRUE(parsed.model.Trailer->ID) << c.id;
        auto* first = As<TqxPDFStringObject>(parsed.model.Trailer->ID->GetItem(0));
        ASSERT_TRUE(first);
        // The stored string keeps its hexadecimal angle brackets as they were written.
        EXPECT_EQ(first->Value, "<0123456789ABCDEF0123456789ABCDEF>");
        // PendingID is false in both accepted forms, including the one reached through a
        // reference.
        EXPECT_FALSE(parsed.loader.PendingID());
    }
}

TEST(TrailerValues, EncryptIsResolvedIntoASelfContainedCopy) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    // /Length and the /Extra item are references, so the copy must resolve them through objects 10
    // and 11.
    pdf.Object(9, "<< /Filter /Standard /V 2 /R 3 /Length 10 0 R /O (o) /U (u) /P -4 /Extra [11 0 R] >>");
    pdf.Object(10, "128");
    pdf.Object(11, "<< /Deep (value) >>");
    pdf.Table("<< /Size 12 /Root 1 0 R /Encrypt 9 0 R >>");
    Parsed parsed(pdf.Bytes());
    EXPECT_TRUE(parsed.encrypted);
    auto* encrypt = As<TqxPDFDictObject>(parsed.model.Trailer->Encrypt.get());
    ASSERT_TRUE(encrypt);
    auto* length = As<TqxPDFIntegerObject>(encrypt->GetValue("/Length"));
    ASSERT_TRUE(length);
    // The reference 10 0 R has become the integer 128 inside the copy.
    EXPECT_EQ(length->Value, 128);
    auto* extra = As<TqxPDFArrayObject>(encrypt->GetValue("/Extra"));
    ASSERT_TRUE(extra);
    auto* deep = As<TqxPDFDictObject>(extra->GetItem(0));
    ASSERT_TRUE(deep);
    EXPECT_EQ(As<TqxPDFStringObject>(deep->GetValue("/Deep"))->GetContent(), "value");
    EXPECT_EQ(parsed.model.ObjectStore->Count(), 0);  // objects read for the copy are not kept
}

TEST(TrailerValues, UnsupportedSecurityHandlersAreRefused) {
    struct Case {
        std::string dict;
        std::string message;
    };
    // Each message names what was refused: the filter name, /V with /R where both matter, the
    // crypt filter method, or "/V none" when the dictionary has no /V.
    for (const Case& c : {Case{"<< /Filter /FOPN_foweb /V 1 /O (o) /U (u) /P -4 >>",
                               "Unsupported security handler (/FOPN_foweb)"},
                          Case{"<< /Filter /Standard /V 3 /R 3 /O (o) /U (u) /P -4 >>",
                               "Unsupported security handler (/Standard /V 3)"},
                          Case{"<< /Filter /Standard /V 5 /R 7 /O (o) /U (u) /P -4 >>",
                               "Unsupported security handler (/Standard /V 5 /R 7)"},
                          Case{"<< /Filter /Standard /V 4 /R 4 /StmF /X /CF << /X << /CFM /AESV9 >> >> /P -4 >>",
                               "Unsupported security handler (/Standard crypt filter method /AESV9)"},
                          Case{"<< /Filter /Standard /R 2 /O (o) /U (u) /P -4 >>",
                               "Unsupported security handler (/Standard /V none)"}}) {
        PdfFileBuilder pdf;
        BasicObjects(pdf);
        // The /Encrypt dictionary is written directly in the trailer, not through a reference.
        pdf.Table("<< /Size 4 /Root 1 0 R /Encrypt " + c.dict + " >>");
        EXPECT_EQ(MessageOf<qxCstPDFDoc::EPDFException>(pdf.Bytes()), c.message);
    }
}

TEST(TrailerValues, NullEncryptMeansNotEncrypted) {
    PdfFileBuilder pdf;
    BasicObjects(pdf);
    pdf.Table("<< /Size 4 /Root 1 0 R /Encrypt null >>");
    Parsed parsed(pdf.Bytes());
    // With /Encrypt null, the flag the EncryptionFound event sets stays false.
    EXPECT_FALSE(parsed.encrypted);
}

TEST(ParseFile, RefusesWhatIsNotAPdfFile) {
    // Text without a PDF header fails with some Exception. A header and an object without any
    // cross-reference data fails with "Invalid PDF File".
    EXPECT_NE(MessageOf<Exception>("hello world"), "(no exception)");
    EXPECT_EQ(MessageOf<Exception>("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"), "Invalid PDF File");
}
