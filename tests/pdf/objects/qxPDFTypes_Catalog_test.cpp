/*
 * Checks TqxPDFViewerPreferences against its PrefsDict. Its dictionary text includes only known
 * keys whose value is a boolean true or a name, written in a fixed order with CRLF line breaks,
 * and it is an empty string when nothing qualifies. The flag getters read only a stored boolean
 * true, and setting a flag to false removes its key instead of storing false.
 */
#include <gtest/gtest.h>

#include "qxPDFTypes.h"

namespace qx {
namespace {

struct DictionaryTextCase {
    const char* name;
    // A plain function pointer, which the capture-free lambdas in the cases below convert to.
    void (*fill)(TqxPDFDictObject&);
    const char* expected;
};

class ViewerPreferencesText : public ::testing::TestWithParam<DictionaryTextCase> {};

TEST_P(ViewerPreferencesText, WritesKnownTrueFlagsAndNamesInFixedOrder) {
    TqxPDFViewerPreferences prefs;
    GetParam().fill(*prefs.PrefsDict);
    // Each case fills the preferences' own dictionary, then compares the whole text.
    EXPECT_EQ(prefs.GetDictionaryText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPreferencesText,
    ::testing::Values(
        DictionaryTextCase{"Empty", [](TqxPDFDictObject&) {}, ""},
        DictionaryTextCase{"OneTrueFlag",
                           [](TqxPDFDictObject& d) {
                               d.SetBoolean("/FitWindow", true);
                               // A false flag is left out, and "/PrintScaling" is not written even
                               // though its value is a name.
                               d.SetBoolean("/HideToolbar", false);
                               d.SetName("/PrintScaling", "/None");
                           },
                           "<<\r\n/FitWindow true\r\n>>"},
        DictionaryTextCase{"OnlyFalseAndOthers",
                           [](TqxPDFDictObject& d) {
                               d.SetBoolean("/CenterWindow", false);
                               // An integer value is not written, and with nothing left the text
                               // is empty, not an empty "<< >>".
                               d.SetInteger("/ViewArea", 5);
                           },
                           ""},
        DictionaryTextCase{"FixedOrderWithNames",
                           [](TqxPDFDictObject& d) {
                               d.SetName("/Direction", "/R2L");
                               d.SetName("/NonFullScreenPageMode", "/UseOutlines");
                               d.SetBoolean("/DisplayDocTitle", true);
                               d.SetBoolean("/HideMenubar", true);
                           },
                           "<<\r\n/HideMenubar true\r\n/DisplayDocTitle true\r\n"
                           "/NonFullScreenPageMode /UseOutlines\r\n/Direction /R2L\r\n>>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerPreferences, FlagsReadOnlyBooleanTrueAndFalseIsNeverStored) {
    TqxPDFViewerPreferences prefs;
    prefs.PrefsDict->SetBoolean("/CenterWindow", true);
    // The name "/true" and an indirect reference both read as false, because only a boolean true
    // counts.
    prefs.PrefsDict->SetName("/FitWindow", "/true");
    prefs.PrefsDict->AddValue("/HideToolbar", std::make_unique<TqxPDFIndirectReference>(1, 4, 0));
    EXPECT_TRUE(prefs.CenterWindow());
    EXPECT_FALSE(prefs.FitWindow());
    EXPECT_FALSE(prefs.HideToolbar());

    prefs.SetCenterWindow(false);
    // Setting false removes the key entirely.
    EXPECT_EQ(prefs.PrefsDict->IndexOf("/CenterWindow"), -1);
    prefs.SetHideWindowUI(true);
    const auto* stored = As<TqxPDFBooleanObject>(prefs.PrefsDict->GetValue("/HideWindowUI"));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->Value);
    EXPECT_TRUE(prefs.HideWindowUI());
}

}  // namespace
}  // namespace qx
