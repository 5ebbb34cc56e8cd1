// The writer (TqxDocumentWriter) on documents built in memory or loaded,
// saved through the document, judged byte by byte and by qpdf.
#include <gtest/gtest.h>

#include <charconv>
#include <functional>

#include "ModelFixture.h"
#include "qxCstPDFDoc.h"
#include "qxDocumentWriter.h"
#include "qxObjectTextBuilder.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace qx {
namespace {

using testsupport::Quoted;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::WriteWholeFile;

const std::string CRLF = "\r\n";

// The object offsets of a written file, read back from its table by "startxref".
struct TWrittenFile {
    std::string bytes;
    int64_t xrefOffset = -1;
    int declaredCount = -1;  // the "0 N" line
    std::vector<int64_t> offsets;  // offsets[n] for object n; offsets[0] unused

    explicit TWrittenFile(std::string written) : bytes(std::move(written)) {
        const auto start = bytes.rfind("startxref\r\n");
        if (start == std::string::npos) return;
        xrefOffset = std::stoll(bytes.substr(start + 11));
        if (bytes.compare(xrefOffset, 6, "xref\r\n") != 0) return;
        size_t at = xrefOffset + 8;  // after "xref\r\n0 "
        declaredCount = std::stoi(bytes.substr(at));
        at = bytes.find(CRLF, at) + 2;
        for (int n = 0; n < declaredCount; ++n, at += 20) offsets.push_back(std::stoll(bytes.substr(at, 10)));
    }

    // The text between "N 0 obj" and "endobj" of object n, found through the table.
    std::string Body(int n) const {
        const std::string header = CRLF + std::to_string(n) + " 0 obj" + CRLF;
        if (n >= static_cast<int>(offsets.size()) || bytes.compare(offsets[n], header.size(), header) != 0)
            return "<object " + std::to_string(n) + " not at its table offset>";
        const size_t from = offsets[n] + header.size();
        return bytes.substr(from, bytes.find(CRLF + "endobj" + CRLF, from) - from);
    }

    std::string Trailer() const { return bytes.substr(bytes.rfind("trailer\r\n")); }
};

class DocumentWriter : public ::testing::Test {
protected:
    DocumentWriter() { doc.SetShowSetupDialog(false); }

    TqxPDFIndirectObject* Add(int32_t number, std::unique_ptr<TqxPDFObject> value, int useCount = 1) {
        auto object = std::make_unique<TqxPDFIndirectObject>(doc.DocumentID(), number, 0, std::move(value));
        object->UseCount = useCount;
        TqxPDFIndirectObject* stored = object.get();
        doc.ObjectStore->Add(std::move(object));
        // As after loading: new objects are numbered after every loaded one.
        doc.ObjectStore->SetLastObjectNumber(std::max(doc.ObjectStore->LastObjectNumber(), number));
        return stored;
    }

    std::unique_ptr<TqxPDFIndirectReference> Ref(int32_t number) {
        return std::make_unique<TqxPDFIndirectReference>(doc.DocumentID(), number, 0);
    }

    TqxPDFIndirectObject* AddPage(int32_t number, int32_t contents = 0) {
        auto page = std::make_unique<TqxPDFDictObject>();
        page->AddName("/Type", "/Page");
        if (contents) page->AddValue("/Contents", Ref(contents));
        TqxPDFIndirectObject* stored = Add(number, std::move(page));
        doc.PageList.push_back(stored);
        return stored;
    }

    static std::unique_ptr<TqxPDFStreamObject> Stream(const std::string& data) {
        auto dict = std::make_unique<TqxPDFDictObject>();
        dict->AddInteger("/Length", static_cast<int32_t>(data.size()));
        return std::make_unique<TqxPDFStreamObject>(std::move(dict), std::make_unique<TMemoryStream>(data));
    }

    void SwitchOnLockEncryption() {
        doc.Encryption().SetEnabled(true);
        doc.Encryption().SetLevel(TqxPDFEncryptionLevel::el128bit);
        doc.Encryption().SetOwnerPassword("93R.;p.Wdxz>mku27");
        doc.Encryption().SetUserPassword("");
        doc.Encryption().SetUserPermissions(TqxUserPermissions());
    }

    TWrittenFile Save() {
        TMemoryStream out;
        doc.SaveToStream(out);
        return TWrittenFile(out.TakeBytes());
    }

    // Writes the bytes to a file and runs a qpdf command over it ("{}" is the file).
    testsupport::CommandResult Qpdf(const std::string& bytes, const std::string& arguments) {
        const std::string file = folder.File("written.pdf");
        WriteWholeFile(file, bytes);
        std::string command = "qpdf " + arguments;
        command.replace(command.find("{}"), 2, Quoted(file));
        return RunCommand(command + " 2>&1");
    }

    TqxCustomPDFDocument doc;
    ScratchFolder folder;
};

TEST_F(DocumentWriter, EmptyDocumentLayoutByteByByte) {
    doc.SetPDFVersion(TqxPDFVersion::pvPDF16);  // read from an input; the output is always 1.4
    const TWrittenFile file = Save();
    ASSERT_EQ(file.bytes.substr(0, 17), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");
    EXPECT_EQ(file.bytes.compare(17, 11, "\r\n1 0 obj\r\n"), 0);
    ASSERT_EQ(file.declaredCount, 4);  // catalog, information, page tree, and the free entry
    EXPECT_EQ(file.offsets[1], 17);
    EXPECT_EQ(file.Body(1), "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>");
    EXPECT_EQ(file.Body(3), "<<\r\n/Type /Pages\r\n/Count 0\r\n/Kids [ ]\r\n>>");
    EXPECT_EQ(file.Body(2).rfind("<<\r\n/Producer (\xFE\xFF" + std::string("\0T\0o", 4), 0), 0u);

    const std::string table = file.bytes.substr(file.xrefOffset);
    EXPECT_EQ(table.substr(0, 11 + 20), "xref\r\n0 4\r\n0000000000 65535 f\r\n");
    EXPECT_EQ(table.substr(11 + 20, 20), "0000000017 00000 n\r\n");
    EXPECT_EQ(file.Trailer(), "trailer\r\n<<\r\n/Size 4\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n" +
                                  std::to_string(file.xrefOffset) + "\r\n%%EOF\r\n");
    EXPECT_EQ(Qpdf(file.bytes, "--check {}").exitCode, 0);
}

TEST_F(DocumentWriter, PagesAndObjectsAreRenumberedInStoreOrder) {
    AddPage(10, 11);                                         // -> 4
    Add(11, Stream("BT ET"));                                // -> 5
    Add(12, std::make_unique<TqxPDFIntegerObject>(1), 0);    // never reached: not written
    auto holder = std::make_unique<TqxPDFArrayObject>();
    holder->Add(Ref(12));                                    // unwritten object
    holder->Add(Ref(99));                                    // never loaded
    holder->Add(Ref(11));
    Add(13, std::move(holder));                              // -> 6
    AddPage(14);                                             // -> 7

    const TWrittenFile file = Save();
    ASSERT_EQ(file.declaredCount, 8);
    EXPECT_EQ(file.Body(3), "<<\r\n/Type /Pages\r\n/Count 2\r\n/Kids [ 4 0 R 7 0 R ]\r\n>>");
    EXPECT_EQ(file.Body(4), "<<\r\n/Type /Page\r\n/Contents 5 0 R\r\n/Parent 3 0 R\r\n>>");
    EXPECT_EQ(file.Body(5), "<<\r\n/Length 5\r\n>>\r\nstream\r\nBT ET\r\nendstream");
    EXPECT_EQ(file.Body(6), "[ null null 5 0 R ]");
    EXPECT_EQ(file.Body(7), "<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n>>");
    EXPECT_NE(file.Trailer().find("/Size 8\r\n"), std::string::npos);
    EXPECT_EQ(Qpdf(file.bytes, "--check {}").exitCode, 0);
}

// Found by fuzzing: a /Length that referred to a length object, or that the
// reader had corrected by finding "endstream", was written as stored, so the
// locked file's streams ran past their data.
TEST_F(DocumentWriter, StreamLengthIsTheSizeOfTheDataWritten) {
    AddPage(10, 11);  // -> 4
    auto stale = Stream("BT ET");
    stale->Dict->SetValue("/Length", Ref(12));
    Add(11, std::move(stale));                              // -> 5
    Add(12, std::make_unique<TqxPDFIntegerObject>(8005));   // -> 6, still written
    auto corrected = Stream("q Q");
    corrected->Dict->SetInteger("/Length", 10);
    Add(13, std::move(corrected));                          // -> 7
    auto holder = std::make_unique<TqxPDFArrayObject>();
    holder->Add(Ref(13));
    Add(14, std::move(holder));

    const TWrittenFile file = Save();
    EXPECT_EQ(file.Body(5), "<<\r\n/Length 5\r\n>>\r\nstream\r\nBT ET\r\nendstream");
    EXPECT_EQ(file.Body(6), "8005");
    EXPECT_EQ(file.Body(7), "<<\r\n/Length 3\r\n>>\r\nstream\r\nq Q\r\nendstream");
    EXPECT_EQ(Qpdf(file.bytes, "--check {}").exitCode, 0);
}

TEST_F(DocumentWriter, ValuesAreWrittenInTheirTextForms) {
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddValue("/Lit", std::make_unique<TqxPDFStringObject>("(a(b\\)"));
    dict->AddValue("/Hex", std::make_unique<TqxPDFStringObject>("<4142>", true));
    dict->AddValue("/B", std::make_unique<TqxPDFBooleanObject>(false));
    dict->AddInteger("/I", -7);
    dict->AddInt64("/L", 4294967296LL);
    dict->AddReal("/R", 1.5);
    dict->AddValue("/N", std::make_unique<TqxPDFNullObject>());
    dict->AddValue("/E", std::make_unique<TqxPDFArrayObject>());
    Add(5, std::move(dict));
    EXPECT_EQ(Save().Body(4),
              "<<\r\n/Lit (a\\(b\\\\)\r\n/Hex <4142>\r\n/B false\r\n/I -7\r\n/L 4294967296\r\n"
              "/R 1.5000000000\r\n/N null\r\n/E [ ]\r\n>>");
}

TEST_F(DocumentWriter, CatalogEntriesFollowTheirOrder) {
    doc.SetPageMode(TqxPageMode::pmUseOutlines);
    doc.SetPageLayout(TqxPageLayout::plTwoColumnRight);
    Add(20, std::make_unique<TqxPDFDictObject>());  // -> 4
    doc.Catalog->AcroForm = Ref(20);
    doc.Catalog->OpenAction = Ref(77);  // not loaded
    EXPECT_EQ(Save().Body(1),
              "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseOutlines\r\n/PageLayout /TwoColumnRight\r\n"
              "/AcroForm 4 0 R\r\n/OpenAction null\r\n>>");
}

TEST_F(DocumentWriter, SavingTwiceGivesTheSameFile) {
    AddPage(3, 8);
    Add(8, Stream("q Q"));
    doc.DocInfo().SetCreationDate("D:20240102030405");
    const TWrittenFile first = Save();
    EXPECT_EQ(Save().bytes, first.bytes);
    SwitchOnLockEncryption();
    const TWrittenFile encrypted = Save();
    EXPECT_EQ(Save().bytes, encrypted.bytes);
}

TEST_F(DocumentWriter, LockSettingsWriteTheEncryptDictionaryAndTheNewId) {
    AddPage(1);
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddValue("/S", std::make_unique<TqxPDFStringObject>("(Hello)"));
    dict->AddValue("/H", std::make_unique<TqxPDFStringObject>("<FEFF0041>", true));
    Add(2, std::move(dict));  // -> 5
    Add(3, Stream("stream data"));  // -> 6
    SwitchOnLockEncryption();
    doc.DocInfo().SetCreationDate("D:20240102030405");
    doc.DocInfo().SetTitle(u"Отчёт.pdf");

    const TWrittenFile file = Save();
    ASSERT_EQ(file.declaredCount, 8);
    const std::string encrypt = file.Body(7);  // the last object
    EXPECT_EQ(encrypt.rfind("<<\r\n/Filter /Standard\r\n/O <", 0), 0u) << encrypt;
    EXPECT_NE(encrypt.find(">\r\n/P -3904\r\n/V 2\r\n/R 3\r\n/Length 128\r\n>>"), std::string::npos) << encrypt;
    const std::string id = "<78D61AACFCD806E1D8A56DFDD726A51D>";  // MD5 of "Output1.pdf" + the creation date
    EXPECT_NE(file.Trailer().find("/ID [ " + id + " " + id + " ]\r\n/Encrypt 7 0 R\r\n"), std::string::npos)
        << file.Trailer();
    // Strings come out as hex of their 5-byte ciphertext, never as plain text.
    const std::string body = file.Body(5);
    EXPECT_EQ(body.find("Hello"), std::string::npos);
    EXPECT_EQ(body.substr(0, 21), "<<\r\n/S <" + body.substr(8, 10) + ">\r\n");
    EXPECT_EQ(body.substr(8, 10).find_first_not_of("0123456789ABCDEF"), std::string::npos);

    EXPECT_EQ(Qpdf(file.bytes, "--check --password= {}").exitCode, 0);
    const auto encryption = Qpdf(file.bytes, "--show-encryption --password= {}");
    EXPECT_NE(encryption.output.find("R = 3"), std::string::npos) << encryption.output;
    EXPECT_NE(encryption.output.find("P = -3904"), std::string::npos);
    EXPECT_NE(encryption.output.find("User password = \n"), std::string::npos);
    EXPECT_NE(encryption.output.find("print low resolution: not allowed"), std::string::npos);
    EXPECT_EQ(Qpdf(file.bytes, "--check --password='93R.;p.Wdxz>mku27' {}").exitCode, 0);
    // A conforming reader gets back exactly the bytes that went in.
    const std::string decrypted = Qpdf(file.bytes, "--show-object=5 --password= {}").output;
    EXPECT_NE(decrypted.find("/S (Hello)"), std::string::npos) << decrypted;
    EXPECT_NE(decrypted.find("/H <feff0041>"), std::string::npos) << decrypted;  // FE FF kept
    EXPECT_NE(Qpdf(file.bytes, "--show-object=6 --filtered-stream-data --password= {}").output.find("stream data"),
              std::string::npos);
}

TEST_F(DocumentWriter, InformationEntriesDecryptToMarkedUtf16) {
    SwitchOnLockEncryption();
    doc.DocInfo().SetTitle(u"Я.pdf");
    const TWrittenFile file = Save();
    const auto info = Qpdf(file.bytes, "--show-object=2 --password= {}").output;
    // FE FF, then UTF-16BE: "Я" is 04 2F.
    EXPECT_NE(info.find("/Title <feff042f002e007000640066>"), std::string::npos) << info;
    std::string producer = "/Producer <feff";
    for (char c : std::string("Tolbrek Ombraset V2.5")) {
        static const char* digits = "0123456789abcdef";
        producer += std::string("00") + digits[c >> 4] + digits[c & 15];
    }
    EXPECT_NE(info.find(producer + ">"), std::string::npos) << info;
}

// The information and the lock settings may be set in any order on a loaded
// document: the save encrypts with the settings as they stand when it
// starts. Information set before encryption was switched on once went out
// unencrypted (a garbled title); set in between, it fixed an encryption the
// file then got (P = -4, no empty user password).
TEST_F(DocumentWriter, InformationSetBeforeTheLockSettingsIsLockedWithThem) {
    using TStep = std::function<void(TqxCustomPDFDocument&)>;
    const TStep setInformation = [](TqxCustomPDFDocument& doc) {
        doc.DocInfo().SetTitle(u"Отчёт (1).pdf");
        doc.DocInfo().SetAuthor(u"Ann");
        doc.DocInfo().SetCreationDate("D:20240102030405");
    };
    const TStep switchOn = [](TqxCustomPDFDocument& doc) {
        doc.Encryption().SetEnabled(true);
        doc.Encryption().SetLevel(TqxPDFEncryptionLevel::el128bit);
    };
    const TStep setPasswords = [](TqxCustomPDFDocument& doc) {
        doc.Encryption().SetOwnerPassword("93R.;p.Wdxz>mku27");
        doc.Encryption().SetUserPassword("");
        doc.Encryption().SetUserPermissions(TqxUserPermissions());
    };
    // A file of its own with a title of its own, which the save replaces.
    const std::string input = test::TPdfFixture()
                                  .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
                                  .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
                                  .Object(3, "<< /Type /Page /MediaBox [0 0 10 10] >>")
                                  .Object(4, "<< /Title (Old) /Author (Someone) >>")
                                  .Trailer("/Root 1 0 R /Info 4 0 R")
                                  .WriteTo("writer-unlocked.pdf");
    struct Order {
        const char* name;
        std::vector<TStep> steps;
    };
    for (const Order& order : {Order{"information first", {setInformation, switchOn, setPasswords}},
                               Order{"information in between", {switchOn, setInformation, setPasswords}},
                               Order{"information last", {switchOn, setPasswords, setInformation}}}) {
        SCOPED_TRACE(order.name);
        TqxCustomPDFDocument loaded;
        ASSERT_TRUE(loaded.LoadFromFile(input));
        for (const auto& step : order.steps) step(loaded);
        const std::string file = folder.File("locked.pdf");
        loaded.SaveToFile(file, TqxNeedAppearances::naKeep);

        // RC4 with a 128-bit key (16 bytes, 32 hex digits), every permission
        // refused, opened by the empty password as user and not as owner.
        const auto encryption =
            RunCommand("qpdf --show-encryption --show-encryption-key --password= " + Quoted(file) + " 2>&1").output;
        EXPECT_NE(encryption.find("R = 3\n"), std::string::npos) << encryption;
        const size_t key = encryption.find("Encryption key = ");
        ASSERT_NE(key, std::string::npos) << encryption;
        EXPECT_EQ(encryption.find('\n', key) - (key + 17), 32u) << encryption;
        EXPECT_NE(encryption.find("P = -3904"), std::string::npos) << encryption;
        EXPECT_NE(encryption.find("User password = \n"), std::string::npos) << encryption;
        EXPECT_NE(encryption.find("Supplied password is user password"), std::string::npos) << encryption;
        for (const char* permission : {"extract for accessibility", "extract for any purpose", "print low resolution",
                                       "print high resolution", "modify document assembly", "modify forms",
                                       "modify annotations", "modify other", "modify anything"})
            EXPECT_NE(encryption.find(std::string(permission) + ": not allowed\n"), std::string::npos) << permission;
        EXPECT_EQ(RunCommand("qpdf --requires-password " + Quoted(file)).exitCode, 3);  // opens without one
        const auto owner = RunCommand("qpdf --show-encryption '--password=93R.;p.Wdxz>mku27' " + Quoted(file));
        EXPECT_NE(owner.output.find("Supplied password is owner password"), std::string::npos) << owner.output;
        const auto info = RunCommand("pdfinfo -enc UTF-8 " + Quoted(file) + " 2>&1").output;
        EXPECT_NE(info.find("Title:           Отчёт (1).pdf\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Author:          Ann\n"), std::string::npos) << info;
    }
}

// Each save makes its encryption from the settings of that moment.
TEST_F(DocumentWriter, ASecondSaveTakesTheSettingsChangedSinceTheFirst) {
    AddPage(1);
    SwitchOnLockEncryption();
    doc.DocInfo().SetTitle(u"T");
    Save();
    doc.Encryption().SetOwnerPassword("second");
    doc.Encryption().SetUserPermissions(TqxUserPermissions({TqxUserPermissionsType::AllowPrint}));
    const TWrittenFile file = Save();
    const auto owner = Qpdf(file.bytes, "--show-encryption --password=second {}").output;
    EXPECT_NE(owner.find("Supplied password is owner password"), std::string::npos) << owner;
    EXPECT_NE(owner.find("P = -3900"), std::string::npos) << owner;
    EXPECT_NE(Qpdf(file.bytes, "--show-object=2 --password= {}").output.find("/Title <feff0054>"), std::string::npos);
}

TEST_F(DocumentWriter, OutlinesAreRebuiltWithoutItemsForUnwrittenPages) {
    AddPage(1);                                                    // -> 4
    Add(2, std::make_unique<TqxPDFDictObject>(), 0);               // a page that is not written
    auto item = [&](const std::string& title, std::unique_ptr<TqxPDFObject> target) {
        auto dict = std::make_unique<TqxPDFDictObject>();
        dict->AddValue("/Title", std::make_unique<TqxPDFStringObject>("(" + title + ")"));
        auto dest = std::make_unique<TqxPDFArrayObject>();
        dest->Add(std::move(target));
        dest->Add(std::make_unique<TqxPDFNameObject>("/Fit"));
        dict->AddValue("/Dest", std::move(dest));
        return std::make_unique<TqxPDFOutline>(doc.DocumentID(), 0, 0, std::move(dict));
    };
    doc.OutlineRoot = std::make_unique<TqxPDFOutline>(doc.DocumentID(), 0, 0, nullptr);
    auto first = item("Written", Ref(1));
    auto dropped = item("Dropped", Ref(2));
    auto odd = item("Odd", std::make_unique<TqxPDFNameObject>("/NotAPage"));
    dropped->Next = std::move(odd);
    first->Next = std::move(dropped);
    doc.OutlineRoot->FirstChild = std::move(first);
    std::vector<std::string> warnings;
    doc.OnWarning = [&](TqxCustomPDFDocument&, const std::string& warning) { warnings.push_back(warning); };

    const TWrittenFile file = Save();
    EXPECT_EQ(warnings, std::vector<std::string>{"Expected Page Indirect Reference in Outline Destination!"});
    EXPECT_EQ(Qpdf(file.bytes, "--check {}").exitCode, 0);
    const std::string outlines = Qpdf(file.bytes, "--json --json-key=outlines {}").output;
    EXPECT_NE(outlines.find("\"title\": \"Written\""), std::string::npos) << outlines;
    EXPECT_NE(outlines.find("\"title\": \"Odd\""), std::string::npos);
    EXPECT_EQ(outlines.find("Dropped"), std::string::npos);
    EXPECT_NE(file.Body(1).find("/Outlines "), std::string::npos) << file.Body(1);
    // A second save rebuilds the same tree.
    EXPECT_EQ(Save().bytes, file.bytes);
}

// Documents with more objects than the calling thread writes alone: their
// texts are built in runs on two threads and written in store order.
class WriterRuns : public DocumentWriter {
protected:
    // Pages with content streams of varied sizes, and dictionaries of every
    // kind of value with references back, some of them unwritten.
    void AddManyObjects(int32_t first, int32_t count) {
        for (int32_t n = first; n < first + count; ++n) {
            switch (n % 4) {
                case 0: AddPage(n, n + 1); break;
                case 1: {
                    // Now and then a large one: runs then stop early and
                    // hand the rest of their objects back to the queue.
                    const auto size = static_cast<size_t>(n % 50 == 1 ? 200000 : n * 37 % 5000);
                    Add(n, Stream(std::string(size, static_cast<char>('a' + n % 26))));
                    break;
                }
                default: {
                    auto dict = std::make_unique<TqxPDFDictObject>();
                    const std::string digits = std::to_string(n);
                    dict->AddValue("/Hex", std::make_unique<TqxPDFStringObject>("<0A1b2C" + digits + ">", true));
                    dict->AddValue("/Lit", std::make_unique<TqxPDFStringObject>("(a\t(b)\\" + digits + ")"));
                    dict->AddReal("/R", n / 3.0);
                    auto refs = std::make_unique<TqxPDFArrayObject>();
                    refs->Add(Ref(n - 1));
                    refs->Add(Ref(n - 7));
                    dict->AddValue("/Refs", std::move(refs));
                    Add(n, std::move(dict), n % 7 == 0 ? 0 : 1);
                }
            }
        }
    }

    // A save to a file of the folder that must fail; nothing may be left.
    template <class E>
    void ExpectFailedSave(const std::string& message) {
        try {
            doc.SaveToFile(folder.File("failed.pdf"), TqxNeedAppearances::naKeep);
            ADD_FAILURE() << "saved";
        } catch (const E& error) {
            EXPECT_STREQ(error.what(), message.c_str());
        }
        EXPECT_TRUE(folder.Entries().empty());
    }
};

TEST_F(WriterRuns, AnyRunSizeGivesTheSameFileAndEachObjectItsOwnText) {
    AddManyObjects(10, 400);
    doc.DocInfo().SetCreationDate("D:20240102030405");
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        if (encrypted) SwitchOnLockEncryption();
        std::string reference;
        std::vector<int> referenceProgress;
        // One object per run, runs of a few or of many objects, everything in one run per thread.
        for (const size_t runBytes : {size_t{1}, size_t{3000}, size_t{40000}, size_t{1} << 30}) {
            doc.SetWriterRunBytes(runBytes);
            std::vector<int> progress;
            doc.OnIOProgress = [&](TqxCustomPDFDocument&, int percentage) { progress.push_back(percentage); };
            const TWrittenFile file = Save();
            if (!reference.empty()) {
                EXPECT_TRUE(file.bytes == reference) << "run bytes " << runBytes;
                EXPECT_EQ(progress, referenceProgress) << "run bytes " << runBytes;
                continue;
            }
            reference = file.bytes;
            referenceProgress = progress;
            // The same text built on its own, with an encryptor made from the same settings.
            std::unique_ptr<const TqxPDFEncryption> encryptor;
            if (encrypted)
                encryptor = std::make_unique<const TqxPDFEncryption>("Output1.pdf", doc.Encryption(),
                                                                     doc.DocInfo().CreationDate());
            const TqxObjectTextBuilder text(*doc.ObjectStore, nullptr, encryptor.get(), doc.Compression());
            ASSERT_EQ(progress.size(), 400u);  // one step per stored object
            EXPECT_EQ(progress.back(), 100);
            int written = 0;
            for (int i = 0; i < doc.ObjectStore->Count(); ++i) {
                const TqxPDFIndirectObject* object = doc.ObjectStore->GetObject(i);
                if (object->UseCount == 0) continue;
                ++written;
                const int32_t number = object->NewObjectNumber;
                ASSERT_EQ(file.Body(number), text.ObjectToText(number, object->Value.get())) << number;
            }
            EXPECT_EQ(file.declaredCount, written + 4 + (encrypted ? 1 : 0));
            EXPECT_EQ(Qpdf(file.bytes, "--check --password= {}").exitCode, 0);
        }
    }
}

// Whichever thread builds the failing object's text (the helper always
// builds the first run; later runs go to whichever thread is free), the save
// fails with that same exception and leaves no file.
TEST_F(WriterRuns, AFailureOnEitherThreadFailsTheSaveWithItsOwnException) {
    std::vector<TqxPDFIndirectObject*> streams;
    for (int32_t n = 1; n <= 200; ++n) streams.push_back(Add(n, Stream("q Q")));
    doc.SetCompression(0, 2);
    for (const size_t failing : {size_t{0}, size_t{64}, size_t{199}}) {
        auto& dict = *static_cast<TqxPDFStreamObject&>(*streams[failing]->Value).Dict;
        dict.SetValue("/Filter", std::make_unique<TqxPDFIntegerObject>(7));
        ExpectFailedSave<qxCstPDFDoc::EUnexpectedObjectError>("Unexpected filter object, found (Integer Object)");
        dict.Remove("/Filter");
    }
    doc.SaveToFile(folder.File("fine.pdf"), TqxNeedAppearances::naKeep);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"fine.pdf"});
}

// A value that is itself an indirect object (an object header read inside
// another object's value) is written as its value, in its place, whichever
// thread builds it: written apart, it would take a table entry of its own
// and move every later object's entry.
TEST_F(WriterRuns, NestedIndirectObjectsAreWrittenAsTheirValue) {
    AddManyObjects(10, 200);
    for (const int32_t holder : {10, 100}) {
        auto& dict = static_cast<TqxPDFDictObject&>(*doc.ObjectStore->GetObject(holder - 10)->Value);
        dict.AddValue("/Nested", std::make_unique<TqxPDFIndirectObject>(doc.DocumentID(), 900 + holder, 0,
                                                                       std::make_unique<TqxPDFNameObject>("/Inside")));
    }
    std::string reference;
    for (const size_t runBytes : {size_t{1}, size_t{1} << 30}) {
        doc.SetWriterRunBytes(runBytes);
        const TWrittenFile file = Save();
        if (reference.empty()) reference = file.bytes;
        EXPECT_TRUE(file.bytes == reference) << "run bytes " << runBytes;
        for (int n = 1; n < file.declaredCount; ++n)
            EXPECT_EQ(file.Body(n).find("not at its table offset"), std::string::npos) << n;
    }
    const size_t nested = reference.find("/Nested /Inside\r\n");
    ASSERT_NE(nested, std::string::npos);
    EXPECT_NE(reference.find("/Nested /Inside\r\n", nested + 1), std::string::npos);
    EXPECT_EQ(reference.find("\r\n0 0 obj"), std::string::npos);
    EXPECT_EQ(Qpdf(reference, "--check {}").exitCode, 0);
}

}  // namespace
}  // namespace qx
