// The save driver: file names, the setup dialog, /NeedAppearances, stream
// compression, and saves that fail without leaving anything behind.
#include <gtest/gtest.h>

#include "qxCstPDFDoc.h"
#include "qxFilters.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace qx {
namespace {

using testsupport::Quoted;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::WriteWholeFile;

// Setup dialog stub that returns a preset result from Execute and counts its calls, so a test can
// check both that the save showed it and what the save did with its answer.
class FixedDialog : public TqxBaseDlg {
public:
    explicit FixedDialog(int result) : result_(result) {}
    int Execute(TqxCustomPDFDocument&) override {
        ++shown;
        return result_;
    }
    // Goes up on every Execute; each save with the dialog enabled is expected to raise it by
    // exactly one.
    int shown = 0;

private:
    int result_;
};

// Each test starts from a document with the setup dialog switched off and a single page as object
// 1. Objects added later are renumbered in the saved file, so the "-> n" notes give the number
// that qpdf reports.
class SaveDriver : public ::testing::Test {
protected:
    SaveDriver() {
        // Tests that need the dialog switch it back on themselves.
        doc.SetShowSetupDialog(false);
        auto page = std::make_unique<TqxPDFDictObject>();
        page->AddName("/Type", "/Page");
        // The page becomes object 1 and the document's only entry in PageList.
        doc.PageList.push_back(Add(1, std::move(page)));
    }

    // Wraps value in a generation-0 indirect object and hands ownership to the document's object
    // store. The returned pointer lets a caller keep a handle to an object the store now owns.
    // Every object gets a use count of 1, and the progress test expects one step per stored
    // object.
    TqxPDFIndirectObject* Add(int32_t number, std::unique_ptr<TqxPDFObject> value) {
        auto object = std::make_unique<TqxPDFIndirectObject>(doc.DocumentID(), number, 0, std::move(value));
        object->UseCount = 1;
        TqxPDFIndirectObject* stored = object.get();
        doc.ObjectStore->Add(std::move(object));
        return stored;
    }

    // A stream object with the given /Filter and /DecodeParms values (either may be none).
    TqxPDFIndirectObject* AddStream(int32_t number, const std::string& data, std::unique_ptr<TqxPDFObject> filter,
                                    std::unique_ptr<TqxPDFObject> params = nullptr) {
        // /Length counts the bytes exactly as given, which are the encoded bytes when a filter is
        // named.
        auto dict = std::make_unique<TqxPDFDictObject>();
        dict->AddInteger("/Length", static_cast<int32_t>(data.size()));
        if (filter) dict->AddValue("/Filter", std::move(filter));
        if (params) dict->AddValue("/DecodeParms", std::move(params));
        return Add(number, std::make_unique<TqxPDFStreamObject>(std::move(dict), std::make_unique<TMemoryStream>(data)));
    }

    // Merges stderr into the output, so a qpdf error text ends up in the returned string and fails
    // the caller's find or equality check. Extra qpdf options go in extra.
    std::string Show(const std::string& file, int object, const std::string& extra = "") {
        return RunCommand("qpdf --show-object=" + std::to_string(object) + " " + extra + " " + Quoted(file) + " 2>&1")
            .output;
    }

    TqxCustomPDFDocument doc;
    ScratchFolder folder;
};

TEST_F(SaveDriver, TargetNameGetsPdfUnlessItAlreadyEndsSo) {
    // Only the end of the whole string is compared, ignoring case. "report.txt" gets ".pdf"
    // appended rather than replacing ".txt", and a ".pdf" in a directory part does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"out", "out.pdf"}, {"out.PDF", "out.PDF"}, {"report.txt", "report.txt.pdf"},
        {"a.Pdf", "a.Pdf"}, {"dir.pdf/x", "dir.pdf/x.pdf"}};
    for (const auto& [given, written] : cases) EXPECT_EQ(TqxCustomPDFDocument::SaveFileName(given), written) << given;

    doc.SaveToFile(folder.File("out"), TqxNeedAppearances::naKeep);
    // The folder holds only the named file after the save, with no other entry left behind.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});
}

TEST_F(SaveDriver, StatusMessagesTellTheStages) {
    std::vector<std::string> messages;
    doc.OnStatusMessage = [&](TqxCustomPDFDocument&, const std::string& message) { messages.push_back(message); };
    const std::string target = folder.File("s.pdf");
    doc.SaveToFile(target, TqxNeedAppearances::naKeep);
    // The order is fixed, and the first message carries the full target path.
    const std::vector<std::string> expected = {"Saving File " + target, "Building Outlines...", "Building Objects...",
                                               "Writing Pages", "Writing Cross-Reference Table", "Save Complete"};
    EXPECT_EQ(messages, expected);
}

TEST_F(SaveDriver, ProgressRisesToOneHundred) {
    // Objects 2 to 5 plus the page make five stored objects, so progress is 100*k/5 for k = 1..5.
    for (int32_t n = 2; n <= 5; ++n) Add(n, std::make_unique<TqxPDFIntegerObject>(n));
    std::vector<int> percentages;
    doc.OnIOProgress = [&](TqxCustomPDFDocument&, int percentage) { percentages.push_back(percentage); };
    doc.SaveToFile(folder.File("p.pdf"), TqxNeedAppearances::naKeep);
    EXPECT_EQ(percentages, (std::vector<int>{20, 40, 60, 80, 100}));  // one step per stored object
}

TEST_F(SaveDriver, SetupDialogIsShownAndCancellingSavesNothing) {
    doc.SetShowSetupDialog(true);
    // With no dialog set, the setup step reports mrOk without showing anything.
    EXPECT_EQ(doc.ExecuteSetupDialog(), TqxBaseDlg::mrOk);  // no dialog supplied: accepted at once
    FixedDialog cancel(TqxBaseDlg::mrCancel);
    doc.SetSetupDialog(&cancel);
    doc.SaveToFile(folder.File("c.pdf"), TqxNeedAppearances::naKeep);
    EXPECT_EQ(cancel.shown, 1);
    // A cancelled dialog means the save writes nothing at all.
    EXPECT_TRUE(folder.Entries().empty());

    // A fresh dialog that answers mrOk lets the same save go ahead and write the file.
    FixedDialog accept(TqxBaseDlg::mrOk);
    doc.SetSetupDialog(&accept);
    doc.SaveToFile(folder.File("c.pdf"), TqxNeedAppearances::naKeep);
    EXPECT_EQ(accept.shown, 1);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"c.pdf"});
}

TEST_F(SaveDriver, NeedAppearancesFollowsTheMode) {
    doc.SetNeedAppearances(TqxNeedAppearances::naTrue);  // no form: nothing to change
    auto form = std::make_unique<TqxPDFDictObject>();
    form->SetBoolean("/NeedAppearances", true);
    // The form starts with /NeedAppearances true.
    Add(9, std::move(form));  // -> 5
    doc.Catalog->AcroForm = std::make_unique<TqxPDFIndirectReference>(doc.DocumentID(), 9, 0);

    const std::string target = folder.File("form.pdf");
    doc.SaveToFile(target, TqxNeedAppearances::naFalse);
    EXPECT_NE(Show(target, 5).find("/NeedAppearances false"), std::string::npos);
    // naKeep still gives false, so the earlier naFalse save changed the form held in the document
    // and not only the written copy.
    doc.SaveToFile(target, TqxNeedAppearances::naKeep);
    EXPECT_NE(Show(target, 5).find("/NeedAppearances false"), std::string::npos);
    // naTrue sets the flag back to true.
    doc.SaveToFile(target, TqxNeedAppearances::naTrue);
    EXPECT_NE(Show(target, 5).find("/NeedAppearances true"), std::string::npos);
}

TEST_F(SaveDriver, CompressionKeepsEveryStreamDecodable) {
    // "Hello, compressed world." is 24 bytes, so the whole text is 24 + 1 + 24 = 49 bytes, giving
    // the 7 rows of 7.
    const std::string text = "Hello, compressed world. Hello, compressed world.";  // 7 rows of 7 bytes
    std::string hex, rows;
    // Two upper-case hex digits per byte, high nibble first. With ">" appended this is valid
    // ASCIIHex data for the text.
    for (unsigned char c : text) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
    // A zero byte in front of each 7-byte row gives 56 bytes, which Flate with /Predictor 10 and
    // /Columns 7 turns back into the 49-byte text.
    for (size_t row = 0; row < text.size(); row += 7) rows += '\0' + text.substr(row, 7);  // PNG rows, no prediction
    auto png = std::make_unique<TqxPDFDictObject>();
    png->AddInteger("/Predictor", 10);
    png->AddInteger("/Columns", 7);
    // A one-element /Filter array, to cover the array form next to the plain name in object 3.
    auto chain = std::make_unique<TqxPDFArrayObject>();
    chain->Add(std::make_unique<TqxPDFNameObject>("/ASCIIHexDecode"));

    AddStream(2, text, nullptr);                                                              // -> 5
    AddStream(3, hex + ">", std::make_unique<TqxPDFNameObject>("/ASCIIHexDecode"));           // -> 6
    AddStream(4, hex + ">", std::move(chain));                                                // -> 7
    AddStream(5, TqxFlateFilter().CompressString(rows, 2), std::make_unique<TqxPDFNameObject>("/FlateDecode"),
              std::move(png));                                                                // -> 8
    // The test expects these raw bytes to come through the save unchanged, so compression leaves
    // this stream as it is.
    AddStream(6, "\xFF\xD8 not really a jpeg", std::make_unique<TqxPDFNameObject>("/DCTDecode"));  // -> 9

    // Filter 0 selects Flate and filter 1 selects RunLength, both at level 3, matching chosen
    // below.
    for (int filter : {0, 1}) {
        doc.SetCompression(filter, 3);
        const std::string target = folder.File("z" + std::to_string(filter) + ".pdf");
        doc.SaveToFile(target, TqxNeedAppearances::naKeep);
        const std::string chosen = filter == 0 ? "/FlateDecode" : "/RunLengthDecode";
        // Exit code 0 from qpdf --check means qpdf found the saved file structurally sound.
        EXPECT_EQ(RunCommand("qpdf --check " + Quoted(target) + " >/dev/null 2>&1").exitCode, 0);
        for (int object : {5, 6, 7, 8}) {
            // Each of the four streams must decode back to the exact text through whatever filter
            // chain the save wrote, and that chain must name the chosen filter.
            EXPECT_EQ(Show(target, object, "--filtered-stream-data"), text) << chosen << " object " << object;
            EXPECT_NE(Show(target, object).find(chosen), std::string::npos);
        }
        // The new filter goes in front of the existing one, so a reader applies it first and then
        // ASCIIHex.
        EXPECT_NE(Show(target, 6).find("/Filter [ " + chosen + " /ASCIIHexDecode ]"), std::string::npos);
        EXPECT_EQ(Show(target, 9, "--raw-stream-data"), "\xFF\xD8 not really a jpeg");
    }
    // RunLength goes in front of Flate, and the predictor stays with Flate.
    EXPECT_NE(Show(folder.File("z1.pdf"), 8).find("/DecodeParms [ null << /Columns 7 /Predictor 10 >> ]"),
              std::string::npos)
        << Show(folder.File("z1.pdf"), 8);
}

TEST_F(SaveDriver, AFilterOfAWrongKindFailsTheSave) {
    // A number where /Filter must be a name or an array.
    AddStream(2, "data", std::make_unique<TqxPDFIntegerObject>(7));
    doc.SetCompression(0, 2);
    const std::string target = folder.File("bad.pdf");
    WriteWholeFile(target, "the previous file");
    // try/catch rather than EXPECT_THROW, so the exact exception type and message can be checked.
    try {
        doc.SaveToFile(target, TqxNeedAppearances::naKeep);
        FAIL() << "saved a stream whose /Filter is a number";
    } catch (const qxCstPDFDoc::EUnexpectedObjectError& error) {
        EXPECT_STREQ(error.what(), "Unexpected filter object, found (Integer Object)");
    }
    // After the failed save the target still holds its old content, and no other file remains in
    // the folder.
    EXPECT_EQ(ReadWholeFile(target), "the previous file");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"bad.pdf"});
}

TEST_F(SaveDriver, AFullDiskFailsTheSaveAndLeavesTheTargetAsItWas) {
    // 20000 bytes of stream data is well over the 8192-byte limit, so the write fails partway
    // through.
    AddStream(2, std::string(20000, 'x'), nullptr);
    const std::string target = folder.File("full.pdf");
    WriteWholeFile(target, "the previous file");
    {
        // The limit applies only inside this block, so the target is read back without it.
        testsupport::FileSizeLimit limit(8192);
        EXPECT_THROW(doc.SaveToFile(target, TqxNeedAppearances::naKeep), Exception);
    }
    EXPECT_EQ(ReadWholeFile(target), "the previous file");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"full.pdf"});
}

TEST_F(SaveDriver, ARefusedCheckKeepsTheTarget) {
    const std::string target = folder.File("checked.pdf");
    WriteWholeFile(target, "the previous file");
    std::string checked;
    // Stands in for the save's check: it records the contents of the file it is given and then
    // rejects it by throwing.
    auto refuse = [&](const std::string& written) {
        checked = ReadWholeFile(written);
        throw Exception("refused");
    };
    EXPECT_THROW(doc.SaveToFile(target, TqxNeedAppearances::naKeep, refuse), Exception);
    EXPECT_EQ(checked.substr(0, 8), "%PDF-1.4");  // the check saw the whole written file
    EXPECT_NE(checked.find("%%EOF"), std::string::npos);
    // The rejected file never replaced the target, and it is not left in the folder either.
    EXPECT_EQ(ReadWholeFile(target), "the previous file");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"checked.pdf"});
}

}  // namespace
}  // namespace qx
