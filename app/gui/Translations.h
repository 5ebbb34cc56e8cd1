// The languages of the window: Russian, the program's own, with Qt's dialogs
// and buttons in Russian too; or English throughout for users whose locale
// asks for English.
#pragma once

#include <QList>
#include <QString>

class QTranslator;

enum class TUiLanguage { Russian, English };

// English when the first locale variable that is set (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, in this order) starts with "en"; Russian for every other
// locale, C included.
TUiLanguage LanguageFor(const QString& language, const QString& lcAll, const QString& lcMessages,
                        const QString& lang);
TUiLanguage LanguageOfEnvironment();

// Installs the translators for language into the application, which owns
// them; returns them so that they can be removed again. A translation that is
// not on this system is skipped: the window then shows Qt's English dialogs.
QList<QTranslator*> InstallTranslations(TUiLanguage language);
