// Objects parsed from small byte inputs: each construct, numbers, references,
// object headers, decryption of strings, and each parse error.
#include <gtest/gtest.h>

#include <random>

#include "qxHexText.h"
#include "qxLiteralStrings.h"
#include "qxObjectErrors.h"
#include "qxPDFCrypt.h"
#include "qxPDFParsers_ReaderFixture.h"
#include "qxReadErrors.h"

namespace qx {
namespace {

// A compact text form of a parsed object, enough to compare whole trees.
std::string Describe(const TqxPDFObject* obj) {
    if (!obj) return "none";
    switch (obj->ObjectType()) {
        case TqxPDFObjectType::otBoolean: return As<TqxPDFBooleanObject>(obj)->AsText();
        case TqxPDFObjectType::otInteger: return "i" + std::to_string(As<TqxPDFIntegerObject>(obj)->Value);
        case TqxPDFObjectType::otInt64: return "l" + std::to_string(As<TqxPDFInt64Object>(obj)->Value);
        case TqxPDFObjectType::otReal: return "r" + As<TqxPDFRealObject>(obj)->AsText();
        case TqxPDFObjectType::otString: {
            const auto* s = As<TqxPDFStringObject>(obj);
            return std::string(s->IsHex ? "hex" : "str") + s->Value;
        }
        case TqxPDFObjectType::otName: return As<TqxPDFNameObject>(obj)->Value;
        case TqxPDFObjectType::otNull: return "null";
        case TqxPDFObjectType::otArray: {
            std::string out = "[";
            for (const auto& item : As<TqxPDFArrayObject>(obj)->Items) out += (out.size() > 1 ? " " : "") + Describe(item.get());
            return out + "]";
        }
        case TqxPDFObjectType::otDict: {
            std::string out = "<<";
            for (const auto& e : As<TqxPDFDictObject>(obj)->Entries) out += e.Key->Value + "=" + Describe(e.Value.get()) + ";";
            return out + ">>";
        }
        case TqxPDFObjectType::otStream: {
            const auto* s = As<TqxPDFStreamObject>(obj);
            return "stream" + Describe(s->Dict.get()) + (s->Data ? "+data" : "");
        }
        case TqxPDFObjectType::otIndirectReference: {
            const auto* r = As<TqxPDFIndirectReference>(obj);
            return "ref" + std::to_string(r->DocumentID) + ":" + std::to_string(r->ObjectNumber) + "." +
                   std::to_string(r->GenerationNumber);
        }
        case TqxPDFObjectType::otIndirectObject: {
            const auto* o = As<TqxPDFIndirectObject>(obj);
            return "obj" + std::to_string(o->DocumentID) + ":" + std::to_string(o->ObjectNumber) + "." +
                   std::to_string(o->GenerationNumber) + "{" + Describe(o->Value.get()) + "}";
        }
    }
    return "?";
}

struct ParseCase {
    const char* input;
    const char* expected;  // Describe() of the result
    int64_t positionAfter;  // -1: not checked
};

class ParseObjectTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseObjectTable, GivesTheExpectedObject) {
    ReaderOver r(GetParam().input);
    auto obj = r.reader.ParseObject();
    EXPECT_EQ(Describe(obj.get()), GetParam().expected) << "input: " << GetParam().input;
    if (GetParam().positionAfter >= 0) {
        EXPECT_EQ(r.reader.Position(), GetParam().positionAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, ParseObjectTable,
    testing::Values(
        // Keywords, exact and case-sensitive.
        ParseCase{"true", "true", 4}, ParseCase{"false ", "false", 5}, ParseCase{"null]", "null", 4},
        // Closers give none and consume nothing.
        ParseCase{"  ) x", "none", 2}, ParseCase{">", "none", 0}, ParseCase{"]", "none", 0}, ParseCase{"}", "none", 0},
        // Numbers: 32-bit, 64-bit, reals, and a dotted token that is no number.
        ParseCase{"42", "i42", -1}, ParseCase{"+17 ", "i17", -1}, ParseCase{"-2147483648", "i-2147483648", -1},
        ParseCase{"2147483648", "l2147483648", -1}, ParseCase{"-9223372036854775808", "l-9223372036854775808", -1},
        ParseCase{".5", "r0.5000000000", -1}, ParseCase{"-.002", "r-0.0020000000", -1},
        ParseCase{"612.0", "r612.0000000000", -1}, ParseCase{"1.2.3", "str(1.2.3)", -1},
        // Digits beyond every integer's range are the number they write.
        ParseCase{"-12345678901234567890", "r-12345678901234567000.0", -1},
        // A number leaves the position after its own token and the white space behind it.
        ParseCase{"1 2 3", "i1", 2},
        // References and their look-alikes.
        ParseCase{"12 0 R", "ref101:12.0", -1}, ParseCase{"12 0 r", "i12", 3}, ParseCase{"12 0 Rx", "i12", 3},
        ParseCase{"[1 0 R 2]", "[ref101:1.0 i2]", 9}, ParseCase{"[1 2]", "[i1 i2]", 5}, ParseCase{"[ \r\n ]", "[]", 6},
        ParseCase{"[1\f2]", "[i1 i2]", 5},  // form feed separates tokens
        ParseCase{"[]", "[]", 2}, ParseCase{"[/Type/Page(x)<41>]", "[/Type /Page str(x) hex<41>]", -1},
        ParseCase{"[[1][2 [3]]]", "[[i1] [i2 [i3]]]", -1},
        // Names: "#" is kept, a white-space terminator is consumed, a delimiter is not.
        ParseCase{"/A#20B", "/A#20B", -1}, ParseCase{"/Type /X", "/Type", 6}, ParseCase{"/Type/Page", "/Type", 5},
        ParseCase{"/", "/", 1}, ParseCase{"/A%b c", "/A%b", 5},
        // Literal strings: escapes resolved, balanced parentheses, line continuation.
        ParseCase{"(a\\)b)", "str(a)b)", 6}, ParseCase{"(a(b)c)", "str(a(b)c)", -1},
        ParseCase{"(a\\\r\nb)", "str(a\nb)", -1}, ParseCase{"(a\\\nb)", "str(ab)", -1},
        ParseCase{"(\\101\\n\\\\)", "str(A\n\\)", -1}, ParseCase{"()", "str()", 2},
        // Hex strings keep their digits as read, white space included.
        ParseCase{"<4142>", "hex<4142>", 6}, ParseCase{"<41 4>", "hex<41 4>", -1}, ParseCase{"<>", "hex<>", 2},
        // Dictionaries: order and duplicates kept, comments skipped, values next to >>.
        ParseCase{"<</Size 5>>", "<</Size=i5;>>", 11}, ParseCase{"<</Size 5>>rest", "<</Size=i5;>>", 11},
        ParseCase{"<</A 1 /A 2>>", "<</A=i1;/A=i2;>>", -1},
        ParseCase{"<</Type %comment\n/Page>>", "<</Type=/Page;>>", -1},
        ParseCase{"<</Type%comment\n/Page>>", "<</Type%comment=/Page;>>", -1},
        ParseCase{"<</Kids[3 0 R]/Parent 2 0 R>>", "<</Kids=[ref101:3.0];/Parent=ref101:2.0;>>", -1},
        ParseCase{"<< >>", "<<>>", 5}, ParseCase{"<</D<</E true>>>>", "<</D=<</E=true;>>;>>", -1},
        // A key without a value is dropped.
        ParseCase{"<</A 1/B>>", "<</A=i1;>>", 10},
        // White space and comments before the object.
        ParseCase{"\t\r\n %c\n %d\r 7", "i7", -1},
        // Object headers (the keyword "obj" in any case) and streams.
        ParseCase{"3 1 obj (x) endobj", "obj101:3.1{str(x)}", -1}, ParseCase{"3 0 OBJ 5", "obj101:3.0{i5}", -1},
        // A header without a value holds null (found by fuzzing: the writer wrote such an object without a body).
        ParseCase{"4 0 obj ]<< /Length 3 >> stream", "obj101:4.0{null}", 8}, ParseCase{"4 0 obj >", "obj101:4.0{null}", 8},
        ParseCase{"12 0 obj\r\n<</Length 5>>\r\nstream\r\nhello\r\nendstream", "obj101:12.0{stream<</Length=i5;>>}",
                  25}));

struct ErrorCase {
    const char* input;
    const char* message;
};

class ParseObjectErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ParseObjectErrors, RaiseTheDocumentedMessage) {
    ReaderOver r(GetParam().input);
    EXPECT_EQ(MessageOf<Exception>([&] { r.reader.ParseObject(); }), GetParam().message) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseObjectErrors,
    testing::Values(ErrorCase{"tru", "Expected boolean (true) object"}, ErrorCase{"True", "'True' is not a valid integer value"},
                    ErrorCase{"fals3", "Expected boolean (false) object"}, ErrorCase{"nul", "Expected PDF null object"},
                    ErrorCase{"nil", "Expected PDF null object"}, ErrorCase{"abc", "'abc' is not a valid integer value"},
                    ErrorCase{"x 0 R", "'x' is not a valid integer value"},
                    ErrorCase{"1 y obj", "'y' is not a valid integer value"},
                    ErrorCase{"", "'' is not a valid integer value"},
                    ErrorCase{"(abc", "Error reading PDF string (unterminated)"},
                    ErrorCase{"<41", "Error reading PDF string (unterminated)"},
                    ErrorCase{"(a\\", "Error reading PDF string (unterminated)"},
                    ErrorCase{"<</A 1", "Error reading PDF name string (end of data)"},
                    ErrorCase{"<< 1 2 >>", "Error reading PDF name string (1)"},
                    ErrorCase{"<</A)>>", "Error reading PDF name string ())"},
                    ErrorCase{"[1 2", "'' is not a valid integer value"},
                    ErrorCase{"1 0 obj 5 stream", "Expected Dictionary Object before stream, found Integer Object"}));

TEST(ParseObjectErrors, ExceptionClassesMatchTheirConstructs) {
    EXPECT_THROW(ReaderOver("tru").reader.ParseObject(), qxPDFUtils::EBooleanError);
    EXPECT_THROW(ReaderOver("nul").reader.ParseObject(), qxPDFUtils::ENullObjectError);
    EXPECT_THROW(ReaderOver("x").reader.ParseObject(), EConvertError);
    EXPECT_THROW(ReaderOver("(x").reader.ParseObject(), qxPDFUtils::EStringReadError);
    EXPECT_THROW(ReaderOver("<</A)>>").reader.ParseObject(), qxPDFUtils::ENameReadError);
    EXPECT_THROW(ReaderOver("1 0 obj 5 stream").reader.ParseObject(), ETypeError);
}

TEST(ParseConstructs, EachRefusesAWrongFirstByte) {
    EXPECT_EQ(MessageOf<qxPDFUtils::EStringReadError>([] { ReaderOver("  x").reader.ParseString(); }),
              "Error reading PDF string (x)");
    EXPECT_EQ(MessageOf<qxPDFUtils::ENameReadError>([] { ReaderOver("Type").reader.ParseName(); }),
              "Error reading PDF name string (T)");
    EXPECT_EQ(MessageOf<qxPDFUtils::EArrayReadError>([] { ReaderOver("(1)").reader.ParseArray(); }),
              "Error reading PDF array (()");
    EXPECT_EQ(MessageOf<qxPDFUtils::EDictionaryReadError>([] { ReaderOver("<x").reader.ParseDictionary(); }),
              "Error reading PDF dictionary (x)");
    EXPECT_EQ(MessageOf<qxPDFUtils::EDictionaryReadError>([] { ReaderOver("[").reader.ParseDictionary(); }),
              "Error reading PDF dictionary ([)");
}

TEST(ParseObjectHeaders, SetTheCurrentNumbersAndKeepThem) {
    ReaderOver r("7 2 obj [1 0 R] endobj 8 0 R");
    EXPECT_EQ(r.reader.CurrentObjectNumber(), 0);
    auto first = r.reader.ParseObject();
    EXPECT_EQ(r.reader.CurrentObjectNumber(), 7);
    EXPECT_EQ(r.reader.CurrentGenerationNumber(), 2);
    EXPECT_EQ(r.reader.ReadToken(), "endobj");
    // A reference is no header: the numbers stay.
    EXPECT_EQ(Describe(r.reader.ParseObject().get()), "ref101:8.0");
    EXPECT_EQ(r.reader.CurrentObjectNumber(), 7);
}

TEST(ParseObjectHeaders, StreamHeaderStopsAtTheKeywordForReadStreamData) {
    ReaderOver r("12 0 obj\n<</Length 5>>\nstream\r\nhello\r\nendstream\nendobj");
    auto obj = r.reader.ParseObject();
    auto* stream = As<TqxPDFStreamObject>(As<TqxPDFIndirectObject>(obj.get())->Value.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Data, nullptr);
    auto data = r.reader.ReadStreamData(5, 12, 0);
    EXPECT_EQ(data->Bytes(), "hello");
    EXPECT_EQ(r.reader.PeekToken(), "endobj");
}

TEST(ParseNesting, DeepInputIsRefusedWithoutExhaustingTheStack) {
    for (const char* open : {"[", "<</A ", "1 0 obj "}) {
        std::string deep;
        for (int i = 0; i < 100000; ++i) deep += open;
        ReaderOver r(deep);
        EXPECT_EQ(MessageOf<qxPDFParsers::ENestingError>([&] { r.reader.ParseObject(); }),
                  "PDF objects nested more than 1000 levels deep")
            << open;
    }
}

TEST(ParseNesting, NestingUpToTheLimitIsRead) {
    const int depth = TqxPDFStreamReader::kMaxNesting;
    ReaderOver r(std::string(depth, '[') + std::string(depth, ']'));
    auto obj = r.reader.ParseObject();
    for (int i = 1; i < depth; ++i) obj = std::move(As<TqxPDFArrayObject>(obj.get())->Items.at(0));
    EXPECT_EQ(Describe(obj.get()), "[]");
    // The counter is back at zero after an error, too.
    ReaderOver again(std::string(depth + 1, '[') + " " + std::string(depth, '['));
    EXPECT_THROW(again.reader.ParseObject(), qxPDFParsers::ENestingError);
    again.reader.SetPosition(depth + 1);
    EXPECT_THROW(again.reader.ParseObject(), EConvertError);  // nesting allowed again; data ends inside
}

// RC4 is its own inverse, so a decryptor turns its own output back into the
// plain bytes when the parser passes the same object number and generation.
TEST(ParseDecryption, StringsAreDecryptedWithTheLastHeadersNumbers) {
    TqxPDFDecrypt decryptor;
    const std::string cipher = decryptor.DecryptString("AB", 12, 3);
    for (const std::string& token : {"<" + BytesToHex(cipher) + ">", "(" + EscapeLiteralString(cipher) + ")"}) {
        ReaderOver r("12 3 obj [" + token + " () <>] endobj");
        r.reader.SetDecryptor(&decryptor);
        EXPECT_EQ(Describe(r.reader.ParseObject().get()), "obj101:12.3{[str(AB) str() hex<>]}") << token;
    }
    // Without a decryptor the hex digits stay as they are.
    ReaderOver plain("<" + BytesToHex(cipher) + ">");
    EXPECT_EQ(Describe(plain.reader.ParseObject().get()), "hex<" + BytesToHex(cipher) + ">");
}

TEST(Lexer, TokensPeeksAndLineEnds) {
    ReaderOver r("%PDF-1.4\r\n%\xE2\xE3\r\n1 0 obj<</A[ 1]>>\fx");
    EXPECT_EQ(r.reader.ReadToken(), "%PDF-1.4");
    EXPECT_EQ(r.reader.Position(), 15);  // the comment line behind it is skipped too
    EXPECT_EQ(r.reader.PeekToken(), "1");
    EXPECT_EQ(r.reader.ReadToken(), "1");
    EXPECT_EQ(r.reader.ReadToken(), "0");
    EXPECT_EQ(r.reader.ReadToken(), "obj");
    EXPECT_EQ(r.reader.PeekToken(), "");  // a delimiter comes next
    EXPECT_EQ(r.reader.ReadToken(), "<");  // the first byte is taken whatever it is
    EXPECT_EQ(r.reader.ReadToken(), "<");
    EXPECT_EQ(r.reader.ReadToken(), "/A");
    r.reader.ParseObject();
    EXPECT_EQ(r.reader.ReadToken(), ">");
    EXPECT_EQ(r.reader.ReadToken(), ">");
    EXPECT_EQ(r.reader.ReadToken(), "x");  // form feed is white space
    EXPECT_EQ(r.reader.ReadToken(), "");   // at the end of the data

    ReaderOver lines("a\r\nb\nc");
    EXPECT_FALSE(lines.reader.IsEndOfLine());
    lines.reader.ReadChar();
    EXPECT_TRUE(lines.reader.IsEndOfLine());
    lines.reader.SetPosition(4);
    EXPECT_TRUE(lines.reader.IsEndOfLine());
    lines.reader.SetPosition(6);
    EXPECT_FALSE(lines.reader.IsEndOfLine());
}

TEST(Lexer, NulIsWhiteSpaceAndATokenDelimiterButAnOrdinaryNameByte) {
    using namespace std::string_literals;
    EXPECT_EQ(Describe(ReaderOver("\0\0 7"s).reader.ParseObject().get()), "i7");
    EXPECT_EQ(ReaderOver("ab\0cd"s).reader.ReadToken(), "ab");
    EXPECT_EQ(Describe(ReaderOver("/A\0B "s).reader.ParseObject().get()), "/A\0B"s);
    EXPECT_EQ(ReaderOver(" a\0b/"s).reader.PeekToken(), "a\0b"s);
}

TEST(Lexer, SkipWhiteSpaceDoesNotDependOnAnEarlierPeekAtTheEnd) {
    ReaderOver r("  5 ");
    r.reader.SetPosition(3);
    r.reader.PeekChar();  // the last byte: sets AtEnd
    ASSERT_TRUE(r.reader.AtEnd());
    r.reader.SetPosition(0);
    EXPECT_EQ(Describe(r.reader.ParseObject().get()), "i5");
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Long strings are scanned in blocks of bytes: a special byte is found at
// every position of a block and across the block edges.
TEST(ParseStrings, SpecialBytesAreFoundAtEveryPosition) {
    for (size_t at = 0; at < 40; ++at) {
        const std::string before(at, 'a'), after(39 - at, 'b');
        const struct {
            std::string input, expected;
        } cases[] = {
            {"(" + before + "(x)" + after + ")", "str(" + before + "(x)" + after + ")"},
            {"(" + before + "\\)" + after + ")", "str(" + before + ")" + after + ")"},
            {"(" + before + ")" + after, "str(" + before + ")"},
            {"<" + before + ">" + after, "hex<" + before + ">"},
        };
        for (const auto& c : cases) {
            ReaderOver r(c.input);
            EXPECT_EQ(Describe(r.reader.ParseObject().get()), c.expected) << "input: " << c.input;
        }
    }
}

// Random soups of PDF syntax: the reader either parses them or raises one of
// the engine's exceptions; it never crashes, hangs or raises anything else.
TEST(ParseRobustness, RandomSyntaxEndsInObjectsOrEngineExceptions) {
    const std::vector<std::string> pieces = {"[", "]", "<<", ">>", "<", ">", "(", ")", "\\", "/N", " ", "\r\n", "%c\n",
                                             "1", "0", "-", ".", "R", "obj", "stream", "endstream", "true", "null", std::string(1, '\0')};
    std::mt19937 random(4242);
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) input += pieces[random() % pieces.size()];
        ReaderOver r(input);
        try {
            for (int guard = 0; guard < 100 && r.reader.Position() < static_cast<int64_t>(input.size()); ++guard) {
                const int64_t before = r.reader.Position();
                if (!r.reader.ParseObject()) r.reader.ReadChar();
                if (r.reader.PeekToken() == "stream") r.reader.ReadStreamData(static_cast<int64_t>(random() % 8), 1, 0);
                ASSERT_GT(r.reader.Position(), before) << testing::PrintToString(input);
            }
        } catch (const Exception&) {
        }
    }
}

}  // namespace
}  // namespace qx
