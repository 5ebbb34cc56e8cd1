// The writer over a model alone, without a document around it.
#include <gtest/gtest.h>

#include "qxCstPDFDocErrors.h"
#include "qxDocumentModel.h"
#include "qxDocumentWriter.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace qx {
namespace {

using testsupport::Quoted;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::WriteWholeFile;

// A model of one page, as the model reading leaves it.
void AddOnePage(TqxDocumentModel& model) {
    // Builds a one-page model by hand, the way reading a model would leave it, so that the writer
    // can be tested without a document.
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddName("/Type", "/Page");
    auto page = std::make_unique<TqxPDFIndirectObject>(1, 7, 0, std::move(dict));
    // The use count is raised before the store takes ownership.
    page->IncUseCount();
    // The page list keeps a raw pointer while the object store owns the page. get() must run
    // before the move, because after the move page is empty.
    model.PageList.push_back(page.get());
    model.ObjectStore->Add(std::move(page));
}

std::string Written(TqxDocumentModel& model, const TqxPDFEncryptionSettings& encryption) {
    // The writer sees the model only through this view of references, so the model must outlive
    // the write.
    const TqxWriterModel view{.Objects = *model.ObjectStore,
                              .Pages = model.PageList,
                              .Catalog = *model.Catalog,
                              .Info = *model.Information,
                              .Trailer = *model.Trailer,
                              .PageMode = TqxPageMode::pmNone,
                              .PageLayout = TqxPageLayout::plNone,
                              .Encryption = encryption,
                              .Compression = {}};
    TMemoryStream output;
    // Writes into a fresh object store and hands back the bytes of the memory stream.
    TqxDocumentWriter(view, std::make_unique<TqxPDFObjectStore>(), {}, 1 << 16).Write(output);
    return std::string(output.Bytes());
}

TEST(WriterOfAModel, WritesAFileQpdfReadsPlainAndLocked) {
    ScratchFolder folder;
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        TqxDocumentModel model;
        // Each run starts from a cleared model so that the plain file and the locked file hold the
        // same single page.
        model.Clear();
        AddOnePage(model);
        TqxPDFEncryptionSettings encryption;
        encryption.SetEnabled(locked);
        encryption.SetLevel(TqxPDFEncryptionLevel::el128bit);
        encryption.SetOwnerPassword("owner");
        const std::string file = folder.File(locked ? "locked.pdf" : "plain.pdf");
        WriteWholeFile(file, Written(model, encryption));
        // qpdf serves as an outside reader: it must accept the file, count one page and report the
        // encryption.
        EXPECT_EQ(RunCommand("qpdf --check " + Quoted(file) + " 2>&1").exitCode, 0);
        EXPECT_EQ(RunCommand("qpdf --show-npages " + Quoted(file)).output, "1\n");
        const std::string encryptionShown = RunCommand("qpdf --show-encryption " + Quoted(file)).output;
        // "R = 3" should appear in the encryption report only for the locked file.
        EXPECT_EQ(encryptionShown.find("R = 3") != std::string::npos, locked) << encryptionShown;
    }
}

TEST(WriterText, CrossReferenceEntriesHoldOffsetsBeyondTwoGigabytes) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0000000000 00000 n"}, {17, "0000000017 00000 n"}, {5000000000LL, "5000000000 00000 n"},
        {9999999999LL, "9999999999 00000 n"}};
    // 5000000000 and 9999999999 do not fit in 32 bits. 9999999999 is the largest value with ten
    // digits.
    for (const auto& [offset, entry] : cases) EXPECT_EQ(TqxDocumentWriter::FormatXRefEntry(offset, 0, 'n'), entry);
    // The free head entry formats with generation 65535 and type 'f'.
    EXPECT_EQ(TqxDocumentWriter::FormatXRefEntry(0, 65535, 'f'), "0000000000 65535 f");
    // An offset that does not fit the ten digits of an entry fails instead of breaking the table.
    EXPECT_THROW(TqxDocumentWriter::FormatXRefEntry(10000000000LL, 0, 'n'), qxCstPDFDoc::EPDFException);
}

}  // namespace
}  // namespace qx
