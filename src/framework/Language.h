// The language of the user interface: chosen once at start, from the command line, the settings or the locale.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QTranslator;

namespace voska {

enum class Language { Chinese, English };

// "zh" or "en" as `--lang` and the setting write them; anything else has no language.
std::optional<Language> ParseLanguageName(const QString& name);

// What the locale variables ask for, looked at as gettext does: LANGUAGE's list first, then the first of LC_ALL,
// LC_MESSAGES and LANG that is set. Chinese unless English is asked for before Chinese.
Language LanguageFromLocale(const QString& language, const QString& lcAll, const QString& lcMessages,
    const QString& lang);
// The same, from this process's environment.
Language LanguageFromEnvironment();

// The language in force: the command line's, else the setting's ("zh" or "en"), else the locale's.
Language ChooseLanguage(std::optional<Language> commandLine, const QString& setting);

// The language LoadString answers in. Set once, before the first text is shown.
void SetLanguage(Language language);
Language CurrentLanguage();

// Qt's own translation of its dialogs and messages for `language`, loaded; null for English, which needs none,
// or when Qt's translations are not installed. The caller installs it and keeps it while it is in use.
std::unique_ptr<QTranslator> LoadQtTranslation(Language language);

} // namespace voska
