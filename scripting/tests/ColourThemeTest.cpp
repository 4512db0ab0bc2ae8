// Colour themes: colour strings, colour arithmetic, the theme store with its two folders, theme
// files from outside, import and export, and the Script Editor pane's edits.
#include "core/util/RNColor.h"
#include "platform/KTFilePanel.h"
#include "platform/KTModalAlert.h"
#include "platform/KTPropertyList.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "scripting/colouring/KTSyntaxPrefColorWell.h"
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "scripting/colouring/KTSyntaxPrefSlider.h"
#include "scripting/colouring/KTSyntaxPrefTableView.h"
#include "scripting/colouring/SMLSyntaxColouring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using Pref = KTSyntaxPrefController;

namespace {

// Compares the channels one by one, so a failure names the channel that is off and the test goes
// on. Callers pass a wider tolerance where a colour has been through several steps or has been
// stored in between.
void expectColour(const KTCalibratedColor& c, double r, double g, double b, double a, double tolerance = 1e-9)
{
    EXPECT_NEAR(c.red, r, tolerance);
    EXPECT_NEAR(c.green, g, tolerance);
    EXPECT_NEAR(c.blue, b, tolerance);
    EXPECT_NEAR(c.alpha, a, tolerance);
}

// Replaces whatever the file held. The folder must exist already, because QFile creates none. A
// failed ASSERT leaves only this helper, so the calling test carries on without the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds a theme with an entry for every title, so a test can tell a loaded theme by its Keywords
// colour alone: red unless the caller passes another.
QVariantMap theme(const QString& keywordsFg = "1.000000 0.000000 0.000000 1.000000")
{
    QVariantMap t;
    for (const QString& title : Pref::colorTitles())
        t.insert(Pref::themeKey(title), QVariantMap{{"FG", "0.200000 0.200000 0.200000 1.000000"},
                                                    {"BG", "1.000000 1.000000 1.000000 0.000000"}});
    // Replaces the Keywords entry the loop has just inserted. The new one has Bold but no BG.
    t.insert(Pref::themeKey("Keywords"), QVariantMap{{"FG", keywordsFg}, {"Bold", true}});
    // A key that is no colour title, there to show that loading keeps the whole map and not just
    // the entries it knows.
    t.insert("Other key", "kept");
    return t;
}

// A user folder of the test's own, and the settings the store writes cleared.
class ThemeStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Pref::setAppSupportDir(dir.filePath("Styles"));
        KTSettings& s = KTSettings::standard();
        // The settings outlive a single test, so a theme title or an edited mark left by the test
        // before would otherwise leak into this one.
        for (const char* key : {"KTSyntaxHighlighting", "KTSyntaxThemeTitle", "KTSyntaxHasChanged"})
            s.remove(key);
        Pref::setSaveResponder({});
        // Stands in for the person at an alert: it notes the title and presses the first button,
        // or answers an empty string if there are none. It captures the fixture, so TearDown has
        // to take it away again.
        KTModalAlert::setResponder([this](const QString& title, const QString&, const QStringList& buttons) {
            alerts << title;
            return buttons.value(0);
        });
    }
    // The folder and the responders are static state shared by all tests. The save responders set
    // in test bodies hold references to local variables that are gone by now, so they must be
    // dropped before anything asks again.
    void TearDown() override
    {
        Pref::setAppSupportDir(QString());
        Pref::setSaveResponder({});
        KTModalAlert::setResponder({});
    }
    QString userFile(const QString& name) const { return dir.filePath("Styles/" + name); }

    QTemporaryDir dir;
    QStringList alerts;
};

}  // namespace

TEST(ColourStrings, ReadAndWrite)
{
    struct Case {
        const char* text;
        double r, g, b, a;
        bool ok;
    };
    // The 0.001 floor applies only when red, green and blue all come out as 0: "0.5" keeps green
    // and blue at exactly 0. In the "nan inf -3 7" row the first three values end up as that
    // near-black and the 7 is cut to an alpha of 1. A fifth number is ignored, and tabs separate
    // as well as spaces. Text without a leading number gives near-black with alpha 0, and ok is
    // false.
    const Case cases[] = {
        {"0.25 0.5 0.75 1", 0.25, 0.5, 0.75, 1.0, true},
        {"0 0 0 1", 0.001, 0.001, 0.001, 1.0, true},          // pure black reads as near-black
        {"0.5", 0.5, 0, 0, 0, true},                          // missing numbers read as 0
        {"0.2 0.4 x 1", 0.2, 0.4, 0, 0, true},                // reading stops at the first non-number
        {"", 0.001, 0.001, 0.001, 0, false},
        {"garbage", 0.001, 0.001, 0.001, 0, false},
        {"nan inf -3 7", 0.001, 0.001, 0.001, 1.0, true},     // out of range and non-finite are tamed
        {"  0.1\t0.2   0.3 0.4 0.9", 0.1, 0.2, 0.3, 0.4, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a reader that never sets the flag
        // fails the check below.
        bool ok = !c.ok;
        expectColour(Pref::rgbaStringToColor(c.text, &ok), c.r, c.g, c.b, c.a);
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(Pref::colorToRgbaString(Pref::rgbaStringToColor("0 0 0 1")), "0.001000 0.001000 0.001000 1.000000");
}

TEST(ColourOperations, InvertAndRotate)
{
    using namespace NSColorOperations;
    // Here black is exactly 0, not 0.001: the near-black floor belongs to reading strings, not to
    // the arithmetic.
    expectColour(invertedColor({1, 1, 1, 1}), 0, 0, 0, 1);
    // The second sample has a lightness of (0.6 + 0.1) / 2 = 0.35, which must become 0.65; its
    // alpha of 0.5 must survive. The grey has no saturation and a lightness of 0.5, so it mirrors
    // onto itself.
    const KTCalibratedColor samples[] = {{0.8, 0.2, 0.3, 1}, {0.1, 0.6, 0.4, 0.5}, {0.3, 0.3, 0.9, 1}, {0.5, 0.5, 0.5, 1}};
    for (const KTCalibratedColor& c : samples) {
        // Only the lightness is mirrored; twice gives the colour back.
        const KTCalibratedColor inv = invertedColor(c);
        EXPECT_NEAR(hsl_lightness(inv), 1.0 - hsl_lightness(c), 1e-9);
        EXPECT_NEAR(hsl_saturation(inv), hsl_saturation(c), 1e-9);
        expectColour(invertedColor(inv), c.red, c.green, c.blue, c.alpha, 1e-9);
        // The amount is a fraction of a full turn and may be negative, so a quarter forward and a
        // quarter back cancel out, and 1.0 on the next line ends where it began.
        expectColour(colorByRotatingByAmount(colorByRotatingByAmount(c, 0.25), -0.25), c.red, c.green, c.blue, c.alpha, 1e-9);
        expectColour(colorByRotatingByAmount(c, 1.0), c.red, c.green, c.blue, c.alpha, 1e-9);
    }
    // A third of a turn takes red to green.
    expectColour(colorByRotatingByAmount({1, 0, 0, 1}, 1.0 / 3.0), 0, 1, 0, 1, 1e-9);
}

TEST_F(ThemeStore, FoldersNamesAndLoading)
{
    // False is the expected answer for a folder that is not there yet and does not mean failure:
    // the files below are written into it straight away.
    ASSERT_FALSE(Pref::createDirectories());
    ASSERT_TRUE(KTPropertyList::writeFile(userFile("Mine"), theme()));
    // Uses the name of a shipped theme with blue keywords, so the colour read further down tells
    // which of the two copies was loaded.
    ASSERT_TRUE(KTPropertyList::writeFile(userFile("Cupertino"), theme("0.000000 0.000000 1.000000 1.000000")));
    writeFile(userFile(".hidden"), KTPropertyList::toXml(theme()));

    const QStringList names = Pref::styleNames();
    EXPECT_EQ(names.count("Cupertino"), 2);  // in both folders: listed twice
    EXPECT_TRUE(names.contains("Blank"));
    EXPECT_TRUE(names.contains("Mine"));
    EXPECT_FALSE(names.contains(".hidden"));

    // The user's copy wins.
    EXPECT_EQ(Pref::pathOfStyleNamed("Cupertino"), userFile("Cupertino"));
    EXPECT_EQ(Pref::pathOfStyleNamed("Blank"), ":/Styles/Blank");
    // Joined to the user folder as it stands, "../Styles/Mine" would lead to the file written
    // above, and ".hidden" exists there too. The empty answers therefore come from refusing the
    // name, not from a missing file.
    for (const char* bad : {"", "../Styles/Mine", ".hidden", "Mine/..", "/etc/passwd"})
        EXPECT_TRUE(Pref::pathOfStyleNamed(bad).isEmpty()) << bad;

    ASSERT_TRUE(Pref::setStyleNamed("Cupertino"));
    EXPECT_EQ(KTSettings::standard().string("KTSyntaxThemeTitle"), "Cupertino");
    expectColour(Pref::colorForTitle("Keywords", true), 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(Pref::currentTheme().value("Other key"), "kept");
    EXPECT_TRUE(Pref::textAttribute("Bold", "Keywords"));
    EXPECT_FALSE(Pref::textAttribute("Italic", "Keywords"));

    EXPECT_FALSE(Pref::setStyleNamed("No such theme"));
    // A failed load must leave the stored title on the theme that is still in use.
    EXPECT_EQ(KTSettings::standard().string("KTSyntaxThemeTitle"), "Cupertino");

    // The shipped themes load.
    ASSERT_TRUE(Pref::setStyleNamed("Blank"));
    // Loading replaces the theme and does not merge into it: had "Other key" stayed from the theme
    // before, there would be one entry too many.
    EXPECT_EQ(Pref::currentTheme().size(), Pref::colorTitles().size());
}

TEST_F(ThemeStore, MalformedThemeFilesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(Pref::setStyleNamed("Blank"));
    const QVariantMap before = Pref::currentTheme();
    // Five thousand arrays opened and never closed: a reader that recursed without a limit could
    // run out of stack before it noticed the missing end.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The names are plain and the files lie in the user folder, so the refusals are due to the
    // contents. Array, Text and EmptyDict are proper property lists, but none is a dictionary with
    // entries. Garbage and BinaryBroken pass their length explicitly; without it, Garbage would
    // end at its leading zero byte and be the same as Empty.
    const Case cases[] = {
        {"Empty", QByteArray()},
        {"Garbage", QByteArray("\x00\xff\x13 not a plist", 15)},
        {"Array", KTPropertyList::toXml(QVariantList{1, 2})},
        {"EmptyDict", KTPropertyList::toXml(QVariantMap())},
        {"Text", KTPropertyList::toXml(QString("just text"))},
        {"Truncated", KTPropertyList::toXml(theme()).left(300)},
        {"Deep", "<?xml version=\"1.0\"?><plist version=\"1.0\">" + deep},
        {"Huge", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>" + QByteArray(2 * 1024 * 1024, 'x')
                     + "</string></dict></plist>"},
        {"BinaryBroken", QByteArray("bplist00\xd1\x01\x02\x51", 12) + QByteArray(40, '\xff')},
    };
    // Needed before the loop, since writeFile cannot create the folder.
    Pref::createDirectories();
    for (const Case& c : cases) {
        writeFile(userFile(c.name), c.bytes);
        EXPECT_FALSE(Pref::setStyleNamed(c.name)) << c.name;
        EXPECT_EQ(Pref::currentTheme(), before) << c.name;
        EXPECT_EQ(KTSettings::standard().string("KTSyntaxThemeTitle"), "Blank") << c.name;
    }

    // Entries of the wrong kind load but read as the defaults, never as garbage.
    QVariantMap odd;
    odd.insert(Pref::themeKey("Keywords"), QString("not a dictionary"));
    odd.insert(Pref::themeKey("Numbers"), QVariantMap{{"FG", 42}, {"Bold", QVariantList{1}}});
    ASSERT_TRUE(KTPropertyList::writeFile(userFile("Odd"), odd));
    ASSERT_TRUE(Pref::setStyleNamed("Odd"));
    // The foreground default is opaque near-black. The next line reads a title the file lacks
    // altogether and gets the background default, white with alpha 0.
    expectColour(Pref::colorForTitle("Keywords", true), 0.001, 0.001, 0.001, 1.0);
    expectColour(Pref::colorForTitle("Strings", false), 1, 1, 1, 0);
    EXPECT_FALSE(Pref::textAttribute("Bold", "Keywords"));
}

TEST_F(ThemeStore, ExportImportRoundTrip)
{
    ASSERT_TRUE(Pref::setStyleNamed("Cupertino"));
    Pref pane;
    // An unsaved edit goes out with the export.
    Pref::setColor({0.1, 0.2, 0.3, 1.0}, "Numbers", true);
    Pref::setHasChangedColors(true);
    const QString exported = dir.filePath("Exported Theme");
    ASSERT_TRUE(Pref::exportCurrentStyle(exported));
    // Taken after the export and before Blank is loaded, as this is the state the import has to
    // bring back.
    const QVariantMap edited = Pref::currentTheme();

    int asked = 0;
    // Answers that the edit is not to be saved, so the edited colour can return only by way of the
    // exported file.
    Pref::setSaveResponder([&asked](bool allowCancel) {
        ++asked;
        EXPECT_TRUE(allowCancel);
        return Pref::SaveAnswer{Pref::SaveAnswer::DontSave, {}};
    });
    ASSERT_TRUE(Pref::setStyleNamed("Blank"));
    EXPECT_EQ(pane.importStyleFile(exported), Pref::ImportResult::Imported);
    // Counts over both the loading of Blank and the import: the one unsaved edit leads to one
    // question in all.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(Pref::hasChangedColors());
    EXPECT_EQ(KTSettings::standard().string("KTSyntaxThemeTitle"), "Exported Theme");
    EXPECT_EQ(Pref::currentTheme(), edited);
    EXPECT_EQ(Pref::colorToRgbaString(Pref::colorForTitle("Numbers", true)), "0.100000 0.200000 0.300000 1.000000");
    EXPECT_EQ(pane.themeMenuButton()->currentText(), "Exported Theme");

    // The same name again, and a file that is no theme: refused with an alert, nothing copied.
    EXPECT_EQ(pane.importStyleFile(exported), Pref::ImportResult::AlreadyExists);
    const QString junk = dir.filePath("Junk");
    writeFile(junk, "{ not a theme }");
    EXPECT_EQ(pane.importStyleFile(junk), Pref::ImportResult::NotAStyle);
    EXPECT_FALSE(QFile::exists(userFile("Junk")));
    EXPECT_EQ(alerts, (QStringList{"Style Already Exists", "Not a Style"}));
}

// Export Style onto a file that is written while the panel asks whether to replace it: the theme
// replaces it only once the person agrees again, to what is there then.
TEST_F(ThemeStore, ExportOntoAFileWrittenWhileAskedAsksAgain)
{
    ASSERT_TRUE(Pref::setStyleNamed("Cupertino"));
    // Cancel comes first and Replace second; each round writes the file anew, so neither depends
    // on what the other left behind.
    for (const QString answer : {QString("Cancel"), QString("Replace")}) {
        SCOPED_TRACE(answer.toStdString());
        Pref pane;
        pane.view()->show();
        const QString file = dir.filePath("Theme.plist");
        writeFile(file, "before");
        pane.importExport(1);
        QFileDialog* panel = nullptr;
        // The panel is not at hand when importExport returns, so the test looks for it among the
        // top-level windows until it is visible.
        ASSERT_TRUE(KTTestWait::until([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QFileDialog*>(w); found && found->isVisible())
                    panel = found;
            return panel != nullptr;
        }));
        // This is the object name Qt gives the name field in its own file dialog; a native panel
        // would have no such child and the test would stop here.
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        // A widget gets keyboard focus only in the active window, so the panel is activated before
        // the field is focused.
        QApplication::setActiveWindow(panel);
        name->setFocus();
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
        QMessageBox* box = nullptr;
        // Finds a question by its object name, which tells the panel's own question from the
        // second one. The box is reset on each try, so a box that has closed since is never handed
        // on.
        const auto shown = [&](const QString& objectName) {
            return KTTestWait::until([&] {
                box = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<QMessageBox*>(w); found && found->isVisible() && found->objectName() == objectName)
                        box = found;
                return box != nullptr;
            });
        };
        // Presses the button with exactly this text in the box found last; without a match nothing
        // is pressed. The box may be gone afterwards, so shown() has to run again before the next
        // click.
        const auto click = [&](const QString& text) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == text)
                    b->click();
            QApplication::processEvents();
        };
        ASSERT_TRUE(shown(KTFilePanel::replaceQuestionName()));
        // The moment matters: the first question is already open, so the consent given by the
        // click below was to the old contents.
        writeFile(file, "written meanwhile");
        click("Replace");
        ASSERT_TRUE(shown(KTReplaceChangedQuestion::objectName())) << "replaced without asking again";
        const auto contents = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The first Replace alone must not have touched the file while the second question waits.
        EXPECT_EQ(contents(), "written meanwhile");
        click(answer);
        if (answer == "Cancel")
            EXPECT_EQ(contents(), "written meanwhile");
        else
            EXPECT_TRUE(Pref::readStyleFile(file).has_value()) << contents().left(60).toStdString();
    }
}

TEST_F(ThemeStore, PaneEditsAndTheSaveQuestion)
{
    ASSERT_TRUE(Pref::setStyleNamed("Cupertino"));
    Pref pane;
    EXPECT_EQ(pane.themeMenuButton()->currentText(), "Cupertino");
    const QStringList titles = Pref::colorTitles();

    // A colour well writes its category's foreground and marks the theme edited.
    KTSyntaxPrefColorWell* well = pane.colorWells().value("Keywords");
    ASSERT_TRUE(well);
    well->setColor(QColor::fromRgbF(0.0f, 0.5f, 1.0f));
    // QColor keeps a channel in 16 bits, in steps of about 0.000015, so 0.5 does not come back
    // exactly.
    EXPECT_NEAR(Pref::colorForTitle("Keywords", true).green, 0.5, 1e-4);
    EXPECT_TRUE(Pref::hasChangedColors());

    // Bold toggles in its cell; the Background row's name wears the Plain Text colour.
    const int keywords = int(titles.indexOf("Keywords"));
    const bool bold = Pref::textAttribute("Bold", "Keywords");
    pane.toggleAttribute(keywords, 3);
    EXPECT_EQ(Pref::textAttribute("Bold", "Keywords"), !bold);
    EXPECT_EQ(pane.table()->item(keywords, 0)->font().bold(), !bold);
    Pref::setColor({0.9, 0.1, 0.1, 1.0}, "Plain Text", true);
    pane.refreshTable();
    EXPECT_EQ(pane.table()->item(0, 0)->foreground().color(), Pref::colorForTitle("Plain Text", true).toQColor());

    // Hue: drags add up; each drag starts again from 0.
    const KTCalibratedColor start = Pref::colorForTitle("Numbers", true);
    pane.hue(0.25f);
    // One drag ends through the slider's signal and the next through a direct call; both have to
    // set the previous value back to 0. If 0.25 were left over, the second drag to 0.25 would be
    // no movement, and the sum would stay a quarter turn instead of a half.
    emit pane.hueSlider()->sliderEnded(pane.hueSlider());
    EXPECT_EQ(pane.previousValue(), 0.0f);
    pane.hue(0.25f);
    pane.sliderEnded();
    expectColour(Pref::colorForTitle("Numbers", true),
                 NSColorOperations::colorByRotatingByAmount(start, 0.5).red,
                 NSColorOperations::colorByRotatingByAmount(start, 0.5).green,
                 NSColorOperations::colorByRotatingByAmount(start, 0.5).blue, start.alpha, 1e-5);

    // Colouring off with unsaved edits asks with Cancel; Cancel keeps colouring and the box on.
    QList<bool> asked;
    // The responder captures this by reference, so assigning a new answer later changes its reply
    // without setting it again.
    Pref::SaveAnswer answer{Pref::SaveAnswer::Cancel, {}};
    Pref::setSaveResponder([&](bool allowCancel) {
        asked << allowCancel;
        return answer;
    });
    // Unchecks the box first, as a click would, so that finding it checked afterwards shows that
    // Cancel put it back.
    pane.enableButton()->setChecked(false);
    pane.enableButton(false);
    EXPECT_TRUE(pane.enableButton()->isChecked());
    EXPECT_EQ(KTSettings::standard().string("KTSyntaxThemeTitle"), "Cupertino");
    EXPECT_TRUE(Pref::hasChangedColors());

    // Another theme from the pop-up asks without Cancel, saves under the name given and loads.
    answer = {Pref::SaveAnswer::Save, "../My Edit"};
    pane.themeMenuButton("Blank");
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    EXPECT_FALSE(Pref::hasChangedColors());
    EXPECT_EQ(KTSettings::standard().string("KTSyntaxThemeTitle"), "Blank");
    EXPECT_TRUE(QFile::exists(userFile("-My Edit")));  // kept inside the user's folder
    EXPECT_TRUE(Pref::styleNames().contains("-My Edit"));
    // Blank was loaded in between, so the green of 0.5 can only come from the saved file.
    ASSERT_TRUE(Pref::setStyleNamed("-My Edit"));
    EXPECT_NEAR(Pref::colorForTitle("Keywords", true).green, 0.5, 1e-4);

    // Invert writes every colour mirrored.
    const KTCalibratedColor bg = Pref::colorForTitle("Background", true);
    pane.invert();
    // A white background mirrors to lightness 0 but is read back as 0.001, which the tolerance of
    // 0.0011 just admits.
    EXPECT_NEAR(NSColorOperations::hsl_lightness(Pref::colorForTitle("Background", true)),
                1.0 - NSColorOperations::hsl_lightness(bg), 0.0011);  // black reads back as 0.001
    EXPECT_EQ(pane.table()->backgroundColour(), Pref::colorForTitle("Background", true).toQColor());
}

// Inverted, the Blank theme's current line stays readable: its highlight turns dark with the
// background, under the light text.
TEST_F(ThemeStore, InvertTakesTheCurrentLineHighlightAlong)
{
    SMLSyntaxColouring::registerEditorDefaults();
    // Without a stored value the registered default is read, so the test starts from the same
    // highlight whatever ran before.
    KTSettings::standard().remove("HighlightLineColourWell");
    ASSERT_TRUE(Pref::setStyleNamed("Blank"));
    Pref pane;
    const auto lightness = [](const QColor& c) { return c.lightnessF(); };
    const QColor before = RNColor::colorForKey("HighlightLineColourWell");
    // The premise of the test: had the highlight been dark already, finding it dark after
    // inverting would prove nothing.
    ASSERT_GT(lightness(before), 0.8);
    pane.invert();
    const QColor text = Pref::colorForTitle("Plain Text", true).toQColor();
    const QColor line = RNColor::colorForKey("HighlightLineColourWell");
    EXPECT_GT(lightness(text), 0.8);
    EXPECT_LT(lightness(line), 0.2);
    EXPECT_GT(std::abs(lightness(text) - lightness(line)), 0.6);
    // The fixture does not clear this key, so the inverted highlight would otherwise stay for
    // later tests.
    KTSettings::standard().remove("HighlightLineColourWell");
}
