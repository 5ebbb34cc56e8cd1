#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Our texts in English, compiled from the .ts at build time and built into
// the program.
const char* const EnglishTexts = ":/i18n/ferrask_en.qm";

// Qt's own texts (file and folder pickers, message box buttons), from the
// system's Qt translations.
const char* const QtRussianTexts = "qtbase_ru";

}  // namespace

TUiLanguage LanguageFor(const QString& language, const QString& lcAll, const QString& lcMessages,
                        const QString& lang) {
    for (const QString& value : {language, lcAll, lcMessages, lang})
        if (!value.isEmpty()) return value.startsWith("en") ? TUiLanguage::English : TUiLanguage::Russian;
    return TUiLanguage::Russian;
}

TUiLanguage LanguageOfEnvironment() {
    return LanguageFor(qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                       qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
}

QList<QTranslator*> InstallTranslations(TUiLanguage language) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const bool loaded = language == TUiLanguage::English
                            ? translator->load(EnglishTexts)
                            : translator->load(QtRussianTexts, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return {};
    }
    return {translator};
}
