// The load driver: file names, state and reset, events, refused passwords,
// and the page object collection.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "pdf/support/PdfFileBuilder.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;

namespace {

// catalog 1, pages 2 with the pages 3 and 7, content 4, font 6.
std::string TwoPages() {
    // Page 3 reaches content 4 and font 6 through its resources, and reaches page 7 through a
    // direct link annotation's /Dest. No object 5 is written, and /Size 8 covers numbers 0 to 7.
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> >> "
                  "/Annots [<< /Subtype /Link /Dest [7 0 R /Fit] >>] >>");
    pdf.Stream(4, "", "BT /F1 12 Tf (one) Tj ET");
    pdf.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Object(7, "<< /Type /Page /Parent 2 0 R >>");
    pdf.Table("<< /Size 8 /Root 1 0 R >>");
    return pdf.Bytes();
}

// Writes the given bytes through Raw under the given name and returns the saved path as a string.
std::string SaveBytes(const std::string& name, const std::string& bytes) {
    PdfFileBuilder pdf("");
    pdf.Raw(bytes);
    return pdf.Save(name).string();
}

}  // namespace

TEST(LoadFromFile, FileNameRules) {
    std::string path = SaveBytes("report.pdf", TwoPages());
    // Drops the four characters of ".pdf", so ".../report.pdf" becomes ".../report". The load must
    // find the file with the extension added back, which WorkFileName and Filename then report.
    std::string withoutExtension = path.substr(0, path.size() - 4);
    TqxPDFDocument doc;
    EXPECT_TRUE(doc.LoadFromFile(withoutExtension));
    EXPECT_EQ(doc.WorkFileName(), path);
    EXPECT_EQ(doc.Filename(), path);
    EXPECT_EQ(doc.PageCount(), 2);

    // No such file exists. The expected refusal is EFileNotFound, whose text is the requested path
    // followed by " File Not Found". After it, the earlier document is gone and WorkFileName holds
    // the requested name.
    std::string text = withoutExtension + ".txt";
    try {
        doc.LoadFromFile(text);
        FAIL() << "a missing file loaded";
    } catch (const qxCstPDFDoc::EFileNotFound& e) {
        EXPECT_EQ(std::string(e.what()), text + " File Not Found");
    }
    EXPECT_FALSE(doc.IsLoaded());  // the loaded document was discarded first
    EXPECT_EQ(doc.WorkFileName(), text);
}

TEST(LoadFromFile, EveryLoadStartsFromAFreshDocument) {
    std::string path = SaveBytes("fresh.pdf", TwoPages());
    TqxPDFDocument doc;
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_TRUE(doc.IsOwner());
    ASSERT_TRUE(doc.LoadFromFile(path));
    // Each load takes a new DocumentID one above the last. Encryption settings changed between
    // loads go back to disabled at 40-bit.
    int32_t first = doc.DocumentID();
    doc.Encryption().SetEnabled(true);
    doc.Encryption().SetLevel(TqxPDFEncryptionLevel::el128bit);
    ASSERT_TRUE(doc.LoadFromFile(path));
    EXPECT_EQ(doc.DocumentID(), first + 1);
    EXPECT_FALSE(doc.Encryption().Enabled());
    EXPECT_EQ(doc.Encryption().Level(), TqxPDFEncryptionLevel::el40bit);
    EXPECT_EQ(doc.PageCount(), 2);
    EXPECT_FALSE(doc.Loader().IsReading());  // released once the model was read
}

TEST(LoadFromFile, AFailedParseLeavesNothingForTheNextLoad) {
    // The trailer is read (its /Root names object 9) before the table fails.
    PdfFileBuilder broken;
    broken.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    int64_t at = broken.Offset();
    broken.Raw("xref\n0 2\n0000000000 65535 f\r\nbroken\ntrailer\n<< /Size 2 /Root 9 0 R >>\n");
    broken.StartXRef(at);
    std::string bad = broken.Save("broken.pdf").string();
    std::string good = SaveBytes("good.pdf", TwoPages());

    TqxPDFDocument doc;
    EXPECT_THROW(doc.LoadFromFile(bad), EConvertError);
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_FALSE(doc.Loader().IsReading());
    ASSERT_TRUE(doc.LoadFromFile(good));
    EXPECT_EQ(doc.Trailer->RootObjectNumber, 1);
    EXPECT_EQ(doc.PageCount(), 2);
}

TEST(LoadFromFile, EventsAroundTheModelReading) {
    std::string path = SaveBytes("events.pdf", TwoPages());
    TqxPDFDocument doc;
    std::vector<std::string> seen;
    // The table's status message comes before OnBeginRead, and the completion message with the
    // page count comes just before OnEndRead. The size check guards the indexing below.
    doc.OnBeginRead = [&](TqxCustomPDFDocument&) { seen.push_back("begin"); };
    doc.OnEndRead = [&](TqxCustomPDFDocument&) { seen.push_back("end"); };
    doc.OnStatusMessage = [&](TqxCustomPDFDocument&, const std::string& m) { seen.push_back(m); };
    ASSERT_TRUE(doc.LoadFromFile(path));
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), "Reading Cross-Reference Table");
    EXPECT_EQ(seen[1], "begin");
    EXPECT_EQ(seen[seen.size() - 2], "Document read complete. Pages read = 2");
    EXPECT_EQ(seen.back(), "end");
}

TEST(LoadFromFile, SettingFilenameLoadsAndClearingItDoesNot) {
    std::string path = SaveBytes("byname.pdf", TwoPages());
    TqxPDFDocument doc;
    // A non-empty name loads the file. An empty name only clears the name and keeps the loaded
    // document.
    doc.SetFilename(path);
    EXPECT_TRUE(doc.IsLoaded());
    EXPECT_EQ(doc.PageCount(), 2);
    doc.SetFilename("");
    EXPECT_EQ(doc.Filename(), "");
    EXPECT_TRUE(doc.IsLoaded());
}

TEST(LoadFromFile, NothingIsLoadedOnceTheFileIsClosed) {
    const std::string bytes = TwoPages();
    TMemoryStream stream(bytes);
    TqxPDFDocument doc;
    // Drives the loader by hand. After CloseInputFile, asking for object 5 (absent) or object 1
    // (in the file) must add nothing to ObjectStore, and LoadObjectCopy gives nullptr.
    std::unique_ptr<TqxDocumentLoader> reading = doc.MakeLoader();
    TqxDocumentLoader& loader = *reading;
    loader.ParseFile(stream);
    loader.CloseInputFile();
    EXPECT_FALSE(loader.IsReading());
    int stored = doc.ObjectStore->Count();
    TqxPDFIndirectReference unloaded(doc.DocumentID(), 5, 0);  // no such object in the file
    TqxPDFIndirectReference catalog(doc.DocumentID(), 1, 0);   // in the file, not kept
    loader.LoadReferencedObjects(&unloaded);
    loader.LoadReferencedObjects(&catalog);
    EXPECT_EQ(doc.ObjectStore->Count(), stored);
    EXPECT_EQ(loader.LoadObjectCopy(&catalog), nullptr);
}

// A load gives the pages of its mapped input back every few megabytes and
// reads them again when it comes back to them: every byte must still arrive.
// The stream data refers to the mapped input, which the document keeps even
// when the file is removed; a save reads it once more, and gives pages back
// again on the way.
TEST(LoadFromFile, ALargeFileReadsTheSameWhileItsPagesAreGivenBack) {
    PdfFileBuilder pdf;
    // Each content stream is 3 << 20 = 3,145,728 bytes, so twelve pages come to about 36 MiB. That
    // is enough to cross many points where pages of the input are given back.
    constexpr int kPages = 12;
    std::string kids;
    for (int i = 0; i < kPages; ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    auto data = [](int page) {
        std::string bytes(3 << 20, '\0');
        // Each page's bytes differ. At k = 1, page 0 holds 31 and page 1 holds 32, so a stream
        // read from the wrong place fails the comparison.
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 31 + static_cast<size_t>(page)) % 251);
        return bytes;
    };
    // Contents stored in reverse order: the load jumps back and forth.
    for (int i = kPages - 1; i >= 0; --i) pdf.Stream(11 + 2 * i, "", data(i));
    // Pages are 10, 12, ..., 32 and contents are 11, 13, ..., 33, so /Size 10 + 24 = 34 covers the
    // highest number, 33.
    for (int i = 0; i < kPages; ++i)
        pdf.Object(10 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(11 + 2 * i) + " 0 R >>");
    pdf.Table("<< /Size " + std::to_string(10 + 2 * kPages) + " /Root 1 0 R >>");

    auto expectContents = [&](TqxPDFDocument& doc) {
        ASSERT_EQ(doc.PageCount(), kPages);
        for (int i = 0; i < kPages; ++i) {
            const auto* page = As<TqxPDFDictObject>(doc.PageList[i]->Value.get());
            ASSERT_TRUE(page) << i;
            const TqxPDFIndirectObject* contents = doc.ObjectStore->Find(page->GetValue("/Contents"));
            const auto* stream = contents ? As<TqxPDFStreamObject>(contents->Value.get()) : nullptr;
            ASSERT_TRUE(stream && stream->Data) << i;
            // The stream data must still refer to the input rather than to a copy. That is why
            // removing the file does not stop the check below.
            EXPECT_TRUE(stream->Data->IsBorrowing()) << i;
            EXPECT_TRUE(stream->Data->Bytes() == data(i)) << i;
        }
    };
    const std::string path = pdf.Save("large.pdf").string();
    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path));
    std::filesystem::remove(path);
    expectContents(doc);
    const std::string saved = (qx::test::TempDir() / "large-saved.pdf").string();
    doc.SaveToFile(saved, TqxNeedAppearances::naKeep);
    // The saved file is read by a separate document, so the check below sees only what the save
    // wrote.
    doc.ResetDocument();
    TqxPDFDocument reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(saved));
    expectContents(reloaded);
}

TEST(GetPageObjects, CollectsWhatAPageReachesButNoOtherPage) {
    std::string path = SaveBytes("objects.pdf", TwoPages());
    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path));
    // Page numbers start at 1. With two pages, both 0 and 3 are out of range, and each refusal
    // names the number it was given.
    for (int bad : {0, 3}) {
        try {
            doc.GetPageObjects(bad);
            FAIL() << bad;
        } catch (const qxCstPDFDoc::EInvalidPageError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid page number (" + std::to_string(bad) + ")");
        }
    }
    std::unique_ptr<TqxPageObjectList> objects = doc.GetPageObjects(1);
    std::vector<int> numbers;
    for (int i = 0; i < objects->Count(); ++i)
        numbers.push_back(static_cast<TqxPDFIndirectObject*>(objects->GetObject(i))->ObjectNumber);
    // Page 7 is left out even though the link's /Dest reaches it. The annotation is direct, so it
    // adds no number of its own.
    EXPECT_EQ(numbers, (std::vector<int>{3, 4, 6}));
    // Copies: the store's objects stay as they are when the list goes.
    objects.reset();
    // Dropping the list leaves the page itself in the store.
    EXPECT_TRUE(doc.ObjectStore->Find(doc.PageList[0]));
}

// A structure-only load reads the page tree and checks where every listed
// object starts; an object the table places anywhere but at its own header
// refuses the file even when no page refers to it.
TEST(LoadFromFile, StructureOnlyChecksEveryObjectOffsetButReadsOnlyThePages) {
    struct Case {
        const char* name;
        int64_t shift;  // added to object 6's offset in the table
        bool loads;
    };
    // A shift of 3 points the table inside object 6's header, and -2 points before it. Object 6 is
    // referred to by nothing, yet both bad offsets must refuse the file.
    for (const Case& c : {Case{"right offsets", 0, true}, Case{"offset inside the object", 3, false},
                          Case{"offset before the object", -2, false}}) {
        PdfFileBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
        pdf.Stream(4, "", "BT ET");
        const int64_t unused = pdf.Object(6, "<< /Unused true >>");
        std::vector<qx::test::XRefEntry> entries = pdf.PendingEntries();
        // Only the last pending entry, object 6, gets the shifted offset. The free entry 0 with
        // generation 65535 is put in front.
        entries.back().offset = unused + c.shift;
        entries.insert(entries.begin(), {0, 'f', 0, 65535});
        pdf.XRefTable(entries, "<< /Size 7 /Root 1 0 R >>");
        const std::string path = SaveBytes("structure.pdf", pdf.Bytes());

        TqxPDFDocument doc;
        doc.SetStructureOnly(true);
        if (!c.loads) {
            EXPECT_THROW(doc.LoadFromFile(path), qxCstPDFDoc::EPDFFileCorruptedError) << c.name;
            continue;
        }
        ASSERT_TRUE(doc.LoadFromFile(path)) << c.name;
        EXPECT_EQ(doc.PageCount(), 1);
        auto* page = As<TqxPDFDictObject>(doc.PageList.at(0)->Value.get());
        // A structure-only load leaves page 3's contents, object 4, out of the store.
        EXPECT_FALSE(doc.ObjectStore->Find(As<TqxPDFIndirectReference>(page->GetValue("/Contents"))));
    }
}

// A refused load names the object it was reading and where it stands in the
// file, beside the reason (whose text stays as it is).
TEST(LoadFromFile, RefusalsNameTheObjectAndOffset) {
    struct Case {
        const char* name;
        bool structureOnly;  // no repair: the first reason stands
        std::function<std::string(int64_t& offset)> bytes;  // sets offset when one is expected
        const char* message;
        int32_t object;
    };
    const std::vector<Case> cases = {
        {"catalog-not-a-dictionary", false,
         [](int64_t&) {
             PdfFileBuilder pdf;
             pdf.Object(1, "42");
             pdf.Table("<< /Size 2 /Root 1 0 R >>");
             return pdf.Bytes();
         },
         "The catalog (object 1) is missing or not a dictionary", 1},
        {"kids-not-an-array", true,
         [](int64_t&) {
             PdfFileBuilder pdf;
             pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
             pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
             pdf.Object(3, "<< /Type /Pages /Kids 5 /Count 1 >>");
             pdf.Table("<< /Size 4 /Root 1 0 R >>");
             return pdf.Bytes();
         },
         "Page tree node 3 has /Kids that is not an array", 3},
        {"object-not-at-its-offset", true,
         [](int64_t& offset) {
             PdfFileBuilder pdf;
             pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
             pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
             // RawObject gives the offset the table lists for object 3. What stands there is
             // "junk" rather than an object header, so this is the only case that expects an
             // offset.
             offset = pdf.RawObject(3, "junk\n");
             pdf.Table("<< /Size 4 /Root 1 0 R >>");
             return pdf.Bytes();
         },
         "Object 3 does not start at its offset", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t offset = -1;
        const std::string path = SaveBytes(std::string(c.name) + ".pdf", c.bytes(offset));
        TqxPDFDocument doc;
        doc.SetStructureOnly(c.structureOnly);
        try {
            doc.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.ObjectNumber(), std::optional<int32_t>(c.object));
            // The offset stays -1 in the other two cases, so they expect no offset at all.
            EXPECT_EQ(e.Offset(), offset < 0 ? std::nullopt : std::optional<int64_t>(offset));
        }
    }
}
