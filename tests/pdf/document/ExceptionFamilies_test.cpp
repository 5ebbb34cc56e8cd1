/*
 * Checks two things about the engine's exception types. First, the two EUnexpectedObjectError
 * types in qxPDFUtils and qxCstPDFDoc are unrelated, so a handler for one never catches the other.
 * Second, each exception's Message() gives a fixed text, and formatted ones get theirs through
 * FormatMessage. The first test fails to compile unless the type relations hold. It then shows at
 * run time that a throw passes the foreign handler and reaches the EPDFException one.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "qxCstPDFDocErrors.h"
#include "qxObjectErrors.h"
#include "qxReadErrors.h"

namespace qx {
namespace {

TEST(ExceptionFamilies, TheTwoUnexpectedObjectErrorsAreDistinct) {
    static_assert(!std::is_same_v<qxPDFUtils::EUnexpectedObjectError, qxCstPDFDoc::EUnexpectedObjectError>);
    static_assert(!std::is_base_of_v<qxPDFUtils::EUnexpectedObjectError, qxCstPDFDoc::EUnexpectedObjectError>);
    static_assert(!std::is_base_of_v<qxCstPDFDoc::EUnexpectedObjectError, qxPDFUtils::EUnexpectedObjectError>);
    static_assert(std::is_base_of_v<qxCstPDFDoc::EPDFException, qxCstPDFDoc::EUnexpectedObjectError>);
    bool caughtByOwnHandler = false;
    try {
        try {
            // Had the two types been related, the inner handler would catch this throw and FAIL.
            throw qxCstPDFDoc::EUnexpectedObjectError();
        } catch (const qxPDFUtils::EUnexpectedObjectError&) {
            FAIL() << "caught by the other unit's handler";
        }
    } catch (const qxCstPDFDoc::EPDFException& e) {
        caughtByOwnHandler = true;
        // The default-constructed error carries its fixed text in what().
        EXPECT_STREQ(e.what(), "Unexpected PDF object encountered");
    }
    EXPECT_TRUE(caughtByOwnHandler);
}

TEST(ExceptionFamilies, FixedTexts) {
    const struct {
        std::string message;
        const char* text;
    } cases[] = {
        {qxPDFUtils::ETrailerError().Message(), "Error reading PDF trailer"},
        {qxPDFUtils::EStreamReadError().Message(), "Error reading PDF stream"},
        {qxPDFUtils::EEndStreamError().Message(), "Expected PDF endstream"},
        {qxPDFUtils::ENullObjectError().Message(), "Expected PDF null object"},
        {qxPDFUtils::EOffsetError().Message(), "Error reading document. Unable to read offset"},
        {qxPDFUtils::EInvalidPermission().Message(), "Invalid permission in encryption dictionary"},
        {qxPDFUtils::EInvalidIndex().Message(), "Index Out Of Bounds!"},
        {qxPDFUtils::EInvalidHeader(FormatMessage("Invalid PDF Header (%s)", "%PDF-2.")).Message(),
         "Invalid PDF Header (%PDF-2.)"},
        {qxCstPDFDoc::EPDFFileCorruptedError().Message(), "File is corrupted"},
        {qxCstPDFDoc::EImproperPNGAlgorithm().Message(), "Improper PNG algorithm tag in stream"},
        {qxCstPDFDoc::EInvalidPageError(FormatMessage("Invalid page number (%d)", 0)).Message(),
         "Invalid page number (0)"},
    };
    // One side is a std::string, so EXPECT_EQ compares the characters, not the pointers.
    for (const auto& c : cases) EXPECT_EQ(c.message, c.text);
}

}  // namespace
}  // namespace qx
