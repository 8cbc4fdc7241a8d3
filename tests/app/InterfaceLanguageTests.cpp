// The window in English when asked for, in Chinese otherwise, with Qt's own texts following.
#include "AppFixture.h"
#include "framework/CommandIds.h"

#include <QCoreApplication>

using namespace voska;

namespace {

class InterfaceLanguage : public test::AppFixture {
protected:
    // A few texts of the window: a ribbon label, a tooltip, the caption, and a button text of Qt's own.
    QStringList Sample() const
    {
        return {Button(ID_FILL_RUN)->text(), Button(ID_EDIT_UNDO)->toolTip(), Frame()->windowTitle(),
            QCoreApplication::translate("QPlatformTheme", "Cancel")};
    }
    void ExpectEnglish() const
    {
        const QStringList sample = Sample();
        EXPECT_EQ(sample[0], QStringLiteral("Run"));
        EXPECT_TRUE(sample[1].contains(QStringLiteral("Undo the last action"))) << sample[1].toStdString();
        EXPECT_EQ(sample[2], QStringLiteral("Untitled - Voska"));
        EXPECT_EQ(sample[3], QStringLiteral("Cancel"));
    }
    void ExpectChinese() const
    {
        const QStringList sample = Sample();
        EXPECT_EQ(sample[0], QStringLiteral("运行"));
        EXPECT_TRUE(sample[1].contains(QStringLiteral("撤消最后一次操作"))) << sample[1].toStdString();
        EXPECT_EQ(sample[2], QStringLiteral("无标题 - Voska"));
        EXPECT_EQ(sample[3], QStringLiteral("取消"));
    }
};

} // namespace

TEST_F(InterfaceLanguage, ChineseByDefaultEnglishWithTheOptionOrTheSettingAndTheOptionWins)
{
    ASSERT_TRUE(Start());
    ExpectChinese();

    ASSERT_TRUE(Start({"--lang", "en"}));
    ExpectEnglish();

    QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).setValue("Workspace/Language", "en");
    ASSERT_TRUE(Start());
    ExpectEnglish();
    ASSERT_TRUE(Start({"--lang=zh"}));
    ExpectChinese();
    // A language it does not have leaves the choice to the setting.
    ASSERT_TRUE(Start({"--lang", "de"}));
    ExpectEnglish();
}

TEST_F(InterfaceLanguage, AnImageOpensAndItsErrorsReadInEnglish)
{
    const QString photo = Image("photo.png");
    ASSERT_TRUE(Start({"--lang", "en", photo}));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("photo.png - Voska"));
    EXPECT_FALSE(Start({"--lang", "en", dir.filePath("missing.png")}));
    ASSERT_FALSE(ui.errors.isEmpty());
    EXPECT_TRUE(ui.errors.last().startsWith(QStringLiteral("Cannot open"))) << ui.errors.last().toStdString();
    // The option is for this start only.
    EXPECT_FALSE(QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).contains("Workspace/Language"));
}
