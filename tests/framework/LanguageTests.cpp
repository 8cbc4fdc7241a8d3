// The interface language: how it is chosen, and an English text for every Chinese one.
#include "framework/Language.h"
#include "framework/StringTable.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace voska;

namespace {

// Puts `language` in force for the life of the object, then Chinese again.
struct LanguageInForce {
    explicit LanguageInForce(Language language) { SetLanguage(language); }
    ~LanguageInForce() { SetLanguage(Language::Chinese); }
};

// The place holders %1, %2, ... of a text, sorted.
QStringList PlaceHolders(const QString& text)
{
    QStringList found;
    for (const auto& match : QRegularExpression(QStringLiteral("%\\d")).globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

} // namespace

TEST(Language, LocaleVariablesChooseAsGettextDoes)
{
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Case cases[] = {
        {"", "", "", "", Language::Chinese},                          // nothing set
        {"", "", "", "C", Language::Chinese},
        {"", "", "", "C.UTF-8", Language::Chinese},
        {"", "", "", "POSIX", Language::Chinese},
        {"", "", "", "zh_CN.UTF-8", Language::Chinese},
        {"", "", "", "en_US.UTF-8", Language::English},
        {"", "", "", "en_GB", Language::English},
        {"", "", "", "de_DE.UTF-8", Language::Chinese},               // no German translation
        {"", "", "en_US.UTF-8", "zh_CN.UTF-8", Language::English},    // LC_MESSAGES before LANG
        {"", "zh_TW.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Language::Chinese}, // LC_ALL before both
        {"en_US", "", "", "zh_CN.UTF-8", Language::English},          // LANGUAGE first
        {"de:fr:en", "", "", "zh_CN.UTF-8", Language::English},       // the first it has a translation for
        {"zh_CN:en", "", "", "en_US.UTF-8", Language::Chinese},
        {"de", "", "", "en_US.UTF-8", Language::English},             // nothing usable in LANGUAGE
        {"en", "", "", "C", Language::Chinese},                       // a C locale ignores LANGUAGE
        {"", "", "", "en@quot", Language::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageFromLocale(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << c.language << " | " << c.lcAll << " | " << c.lcMessages << " | " << c.lang;
    }
}

TEST(Language, CommandLineThenSettingThenLocale)
{
    const Language locale = LanguageFromEnvironment();
    EXPECT_EQ(ChooseLanguage(Language::English, QStringLiteral("zh")), Language::English);
    EXPECT_EQ(ChooseLanguage(Language::Chinese, QStringLiteral("en")), Language::Chinese);
    EXPECT_EQ(ChooseLanguage(std::nullopt, QStringLiteral("en")), Language::English);
    EXPECT_EQ(ChooseLanguage(std::nullopt, QStringLiteral("zh")), Language::Chinese);
    EXPECT_EQ(ChooseLanguage(std::nullopt, QString()), locale);
    EXPECT_EQ(ChooseLanguage(std::nullopt, QStringLiteral("English")), locale);
    for (const char* name : {"", "EN", "en_US", "fr", " zh"})
        EXPECT_FALSE(ParseLanguageName(QString::fromUtf8(name))) << name;
}

// Texts merged from elsewhere land in the Chinese table first; this names any that has no English yet.
TEST(StringTable, EveryChineseTextHasAnEnglishOneWithTheSamePlaceHoldersAndLines)
{
    const QList<unsigned> ids = StringIds();
    ASSERT_FALSE(ids.isEmpty());
    for (unsigned id : ids) {
        const QString chinese = LoadString(id, Language::Chinese);
        const QString english = LoadString(id, Language::English);
        ASSERT_FALSE(english.isEmpty()) << "string " << id << " has no English text: " << chinese.toStdString();
        EXPECT_EQ(PlaceHolders(english), PlaceHolders(chinese)) << id;
        // Line feeds separate the fields of a prompt or of the document string.
        EXPECT_EQ(english.count(QLatin1Char('\n')), chinese.count(QLatin1Char('\n'))) << id;
        EXPECT_EQ(english.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), false) << id;
    }
}

TEST(StringTable, AnswersInTheLanguageInForce)
{
    EXPECT_EQ(LoadString(AFX_IDS_HELP_FAILED), QStringLiteral("无法启动帮助。"));
    {
        const LanguageInForce english(Language::English);
        EXPECT_EQ(LoadString(AFX_IDS_HELP_FAILED), QStringLiteral("Unable to start Help."));
        EXPECT_EQ(LoadString(132), QStringLiteral("Run"));
        EXPECT_EQ(ResourceField(57643, 1), QStringLiteral("Undo"));
        // What the dialogs match and save does not follow the language.
        EXPECT_EQ(ResourceField(IDR_MAINFRAME, 4), LoadString(IDR_MAINFRAME, Language::Chinese).section('\n', 4, 4));
    }
    EXPECT_EQ(LoadString(132), QStringLiteral("运行"));
    EXPECT_EQ(LoadString(999999, Language::English), QString());
}
