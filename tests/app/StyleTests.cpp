// The nine looks: the stored id, the style, window colours and ribbon colours in force, and the radio mark.
#include "AppFixture.h"
#include "app/VisualStyles.h"
#include "framework/CommandIds.h"

#include <QApplication>
#include <QStyle>

using namespace voska;
using Styles = test::AppFixture;

namespace {

// Follows one look id, taken from the settings or from a command, to the places it must reach: the
// application's current style, the stored value, Qt's style and palette, the ribbon's palette and
// the radio mark. VisualLookFor supplies the expected colours, so most tests prove that the parts
// agree with it, and a separate test proves that its looks differ from each other. A stored look
// has to be written before Start, which reads it.
const QString kLook = QStringLiteral("Workspace/ApplicationLook");

// Prepares the settings for the next start. QSettings objects for the same organisation and
// application share their values within a process, so the application sees this at once.
void StoreLook(int id)
{
    QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).setValue(kLook, id);
}

// Gives 0 when nothing is stored.
int StoredLook()
{
    return QSettings(QStringLiteral("Dovlek"), QStringLiteral("Voska")).value(kLook).toInt();
}

} // namespace

// Each parameter pairs the stored id with the id of the look that should appear. The two differ
// when the stored id is not one of the nine.
class StoredStyles : public test::AppFixture, public ::testing::WithParamInterface<std::tuple<int, unsigned>> {
protected:
    // What the application and the ribbon paint with must be the look's own.
    void ExpectLookInForce(unsigned id)
    {
        const VisualLook look = VisualLookFor(id);
        // Compared without regard to case, since only the style's identity matters here.
        EXPECT_EQ(QApplication::style()->name().toLower(), look.styleName.toLower());
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Highlight})
            EXPECT_EQ(QApplication::palette().color(role), look.palette.color(role)) << role;
        // The frame is checked besides the application, because a widget can carry a palette of
        // its own.
        EXPECT_EQ(Frame()->palette().color(QPalette::Window), look.palette.color(QPalette::Window));
        EXPECT_TRUE(Frame()->RibbonBar()->Palette() == look.ribbon);
    }
};

// -1: nothing stored. The applied look and the value stored afterwards.
TEST_P(StoredStyles, StartUpAppliesTheStoredLookAndStoresIt)
{
    const auto [stored, applied] = GetParam();
    // A negative id leaves the settings untouched, as on a first start.
    if (stored >= 0)
        StoreLook(stored);
    ASSERT_TRUE(Start());
    // The id that is kept and the look that is painted are separate: for 1234, the application and
    // the settings hold 1234 while the window shows the blue look.
    const unsigned expectedId = stored >= 0 ? unsigned(stored) : ID_STYLE_OFFICE2007_BLUE;
    EXPECT_EQ(app->m_nVisualStyle, expectedId);
    EXPECT_EQ(StoredLook(), int(expectedId));
    ExpectLookInForce(applied);
    // Brings the check marks up to date before they are read.
    Frame()->Actions()->Refresh();
    // Relies on the style ids being consecutive. With 1234 or 0 stored, no id in the range
    // matches, so no mark may be set.
    for (unsigned id = ID_STYLE_WIN2000; id <= ID_STYLE_OFFICE2007_AQUA; ++id)
        EXPECT_EQ(Frame()->Actions()->Action(id)->isChecked(), id == expectedId) << id;
}

// The casts give each tuple the exact pair of types the parameter declares.
INSTANTIATE_TEST_SUITE_P(Looks, StoredStyles,
    ::testing::Values(std::tuple {-1, unsigned(ID_STYLE_OFFICE2007_BLUE)},
        std::tuple {int(ID_STYLE_OFFICE2007_SILVER), unsigned(ID_STYLE_OFFICE2007_SILVER)},
        std::tuple {int(ID_STYLE_OFFICE2007_AQUA), unsigned(ID_STYLE_OFFICE2007_AQUA)},
        std::tuple {int(ID_STYLE_WINXP), unsigned(ID_STYLE_WINXP)},
        std::tuple {int(ID_STYLE_WIN2000), unsigned(ID_STYLE_WIN2000)},
        // Outside the nine: the blue ribbon look, and the value stays as it was.
        std::tuple {1234, unsigned(ID_STYLE_OFFICE2007_BLUE)}, std::tuple {0, unsigned(ID_STYLE_OFFICE2007_BLUE)}));

TEST_F(Styles, TheNineLooksDifferFromEachOther)
{
    for (unsigned a = ID_STYLE_WIN2000; a <= ID_STYLE_OFFICE2007_AQUA; ++a) {
        // Starting at a + 1 visits each pair once and never compares a look with itself: 36 pairs
        // for nine looks.
        for (unsigned b = a + 1; b <= ID_STYLE_OFFICE2007_AQUA; ++b) {
            const VisualLook first = VisualLookFor(a);
            const VisualLook second = VisualLookFor(b);
            EXPECT_NE(first.ribbon.tabRow, second.ribbon.tabRow) << a << " " << b;
            EXPECT_NE(first.palette.color(QPalette::Window), second.palette.color(QPalette::Window)) << a << " " << b;
        }
    }
    // Silver and aqua are not swapped, whatever numbers the schemes carry.
    EXPECT_LT(VisualLookFor(ID_STYLE_OFFICE2007_SILVER).ribbon.tabRow.saturation(), 40);
    // Hues above 180 degrees lie on the blue side of the colour circle. A pure grey has hue -1 in
    // Qt, so it would fail here too.
    EXPECT_GT(VisualLookFor(ID_STYLE_OFFICE2007_AQUA).ribbon.tabRow.hue(), 180);
    // Only the themed Windows XP look draws 3-D tabs.
    for (unsigned id = ID_STYLE_WIN2000; id <= ID_STYLE_OFFICE2007_AQUA; ++id)
        EXPECT_EQ(VisualLookFor(id).ribbon.tabHighlight.isValid(), id == ID_STYLE_WINXP) << id;
}

TEST_F(Styles, AStyleCommandSwitchesTheLookStoresItAndMovesTheRadioMark)
{
    ASSERT_TRUE(Start());
    Frame()->Actions()->Execute(ID_STYLE_OFFICE2007_BLACK);
    EXPECT_EQ(app->m_nVisualStyle, unsigned(ID_STYLE_OFFICE2007_BLACK));
    EXPECT_EQ(StoredLook(), int(ID_STYLE_OFFICE2007_BLACK));
    EXPECT_TRUE(Frame()->RibbonBar()->Palette() == VisualLookFor(ID_STYLE_OFFICE2007_BLACK).ribbon);
    EXPECT_TRUE(Frame()->Actions()->Action(ID_STYLE_OFFICE2007_BLACK)->isChecked());
    EXPECT_FALSE(Frame()->Actions()->Action(ID_STYLE_OFFICE2007_BLUE)->isChecked());
    // The wait cursor lasts only as long as the switch.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A second switch in the same run, so colours left over from the black look would show.
    Frame()->Actions()->Execute(ID_STYLE_OFFICE2003);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
        VisualLookFor(ID_STYLE_OFFICE2003).palette.color(QPalette::Window));
    EXPECT_TRUE(Frame()->RibbonBar()->Palette() == VisualLookFor(ID_STYLE_OFFICE2003).ribbon);
}

TEST_F(Styles, AnIdOutsideTheNineKeepsTheRibbonSchemeInForce)
{
    ASSERT_TRUE(Start());
    Frame()->OnVisualStyle(ID_STYLE_OFFICE2007_SILVER);
    Frame()->OnVisualStyle(ID_STYLE_VS2005);
    Frame()->OnVisualStyle(1234);
    // An unknown id falls back to the silver scheme chosen two calls earlier, not to the look that
    // came between and not to the blue one used at start-up.
    EXPECT_TRUE(Frame()->RibbonBar()->Palette() == VisualLookFor(ID_STYLE_OFFICE2007_SILVER).ribbon);
    // The unknown id is still stored as given, although it has no look of its own.
    EXPECT_EQ(StoredLook(), 1234);
    Frame()->Actions()->Refresh();
    for (unsigned id = ID_STYLE_WIN2000; id <= ID_STYLE_OFFICE2007_AQUA; ++id)
        EXPECT_FALSE(Frame()->Actions()->Action(id)->isChecked()) << id;
}
