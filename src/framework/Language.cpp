// Choosing the interface language.
#include "framework/Language.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <atomic>

namespace voska {

namespace {

// Decides between Chinese and English and holds the result in one atomic, which is Chinese until
// SetLanguage stores something else. ChooseLanguage takes the command line first, then the
// setting, then the locale variables. Locale names are cut down to their language code before
// ParseLanguageName compares them, case-sensitively, with "zh" and "en".
std::atomic<Language> g_language {Language::Chinese};

// The language of one locale name such as "en_GB.UTF-8" or "zh_CN"; none for "C", "POSIX" and the rest.
std::optional<Language> LocaleLanguage(const QString& locale)
{
    // The cut at the underscore turns "en_GB.UTF-8" into "en"; the other two cuts serve names
    // without a territory, such as "en.UTF-8".
    const QString code = locale.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('.'), 0, 0)
                             .section(QLatin1Char('@'), 0, 0);
    return ParseLanguageName(code);
}

} // namespace

std::optional<Language> ParseLanguageName(const QString& name)
{
    if (name == QLatin1String("zh"))
        return Language::Chinese;
    if (name == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

Language LanguageFromLocale(const QString& language, const QString& lcAll, const QString& lcMessages,
    const QString& lang)
{
    // The first non-empty variable decides alone: with LC_ALL "de_DE" and LANG "en_US", LANG is
    // not consulted and the result is Chinese unless LANGUAGE names a known language.
    const QString& locale = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    // gettext ignores LANGUAGE when the locale is C or POSIX, and so do we.
    if (locale.isEmpty() || locale == QLatin1String("C") || locale.startsWith(QLatin1String("C."))
        || locale == QLatin1String("POSIX"))
        return Language::Chinese;
    // Unknown entries are passed over, so "fr:en:zh" gives English.
    for (const QString& entry : language.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (const auto chosen = LocaleLanguage(entry))
            return *chosen;
    }
    return LocaleLanguage(locale).value_or(Language::Chinese);
}

Language LanguageFromEnvironment()
{
    return LanguageFromLocale(qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
        qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
}

Language ChooseLanguage(std::optional<Language> commandLine, const QString& setting)
{
    if (commandLine)
        return *commandLine;
    return ParseLanguageName(setting).value_or(LanguageFromEnvironment());
}

void SetLanguage(Language language)
{
    g_language = language;
}

Language CurrentLanguage()
{
    return g_language;
}

std::unique_ptr<QTranslator> LoadQtTranslation(Language language)
{
    if (language != Language::Chinese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

} // namespace voska
