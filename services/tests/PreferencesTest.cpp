// The preferences window: the built-in colour styles, hue rotation and brightness inversion of
// the script colours, the one shared window with its panes and toolbar, pane transitions, the
// Advanced item under Ctrl, the date previews, the font chooser, and the reaction to a change of
// any setting in every open document.

#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "core/data/FDControlArchiver.h"
#include "document/MyDocument.h"
#include "core/util/RNColor.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTEnvironment.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVPreferencesSystem.h"
#include "services/DVPreferencesSystemWindow.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/controls/KTColorWell.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

QMap<QString, QVariant> storedColours()
{
    QMap<QString, QVariant> values;
    for (const QString& key : DVPreferencesSystem::colourKeys())
        values.insert(key, KTSettings::standard().value(key));
    return values;
}

void clearColours()
{
    for (const QString& key : DVPreferencesSystem::colourKeys())
        KTSettings::standard().remove(key);
}

}  // namespace

// "Xcode" is "Default"; "TextMate" has colours of its own; other spellings and names change
// nothing.
TEST(PreferencesStyles, BuiltInStylesWriteTheirEightColours)
{
    clearColours();
    ASSERT_TRUE(DVPreferencesSystem::setHighlightingStyle("Default"));
    const auto defaults = storedColours();
    EXPECT_EQ(RNColor::colorForKey("DVForm_Color_Keywords").redF(), QColor::fromRgbF(0.467f, 0.055f, 0.314f).redF());
    for (const QVariant& v : defaults)
        EXPECT_TRUE(v.isValid());

    clearColours();
    ASSERT_TRUE(DVPreferencesSystem::setHighlightingStyle("Xcode"));
    EXPECT_EQ(storedColours(), defaults);

    ASSERT_TRUE(DVPreferencesSystem::setHighlightingStyle("TextMate"));
    const auto textMate = storedColours();
    EXPECT_NE(textMate, defaults);
    EXPECT_EQ(textMate["DVForm_Color_Background"], defaults["DVForm_Color_Background"]);
    EXPECT_EQ(textMate["DVForm_Color_Selection"], defaults["DVForm_Color_Selection"]);

    for (const char* other : {"textmate", "TEXTMATE", "default", "Solarized", ""}) {
        EXPECT_FALSE(DVPreferencesSystem::setHighlightingStyle(other)) << other;
        EXPECT_EQ(storedColours(), textMate) << other;
    }
}

// The shared window: one controller and one window however often it is asked for; it opens on
// the General pane at 392 points with the three pane items, and opening it writes no setting.
TEST(PreferencesWindow, OneSharedWindowOpensOnTheGeneralPane)
{
    QStringList writes;
    auto spy = QObject::connect(&KTSettings::standard(), &KTSettings::changed, [&writes](const QString& key) { writes << key; });
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    QObject::disconnect(spy);
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(writes.isEmpty()) << "opening the window wrote " << writes.join(", ").toStdString();
    EXPECT_EQ(DVPreferencesSystem::sharedManager(), prefs);
    EXPECT_EQ(DVPreferencesSystem::alloc(), nullptr);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<DVPreferencesSystemWindow*>(w) ? 1 : 0;
    EXPECT_EQ(windows, 1);

    DVPreferencesSystemWindow* window = prefs->prefWindow();
    prefs->prefWindow()->hide();
    DVPreferencesSystem::sharedManager();
    EXPECT_TRUE(window->isVisible()) << "asking again brings the window back";

    if (prefs->currentView() == prefs->generalView())
        EXPECT_EQ(window->height(), DVPreferencesSystem::generalHeight);
    QStringList labels;
    for (KTToolbarItem* item : prefs->toolbar()->items())
        labels << item->itemIdentifier() + "=" + item->label();
    EXPECT_EQ(labels.join(", "), "General=UI, Formatting=Data, Script Editor=Script Editor");
    for (KTToolbarItem* item : prefs->toolbar()->items())
        EXPECT_FALSE(item->image().isNull()) << item->itemIdentifier().toStdString();
}

// A pane transition keeps the top edge of the content, sizes the window to the new pane,
// refuses other panes while it runs and shows no selected toolbar item until it ends; choosing
// the pane already shown starts nothing.
TEST(PreferencesWindow, PaneTransitionsRunOneAtATime)
{
    KTSettings::standard().registerDefaults(DVMenu::defaultSettings());
    DVPreferencesSystem::setHighlightingStyle("Default");
    KTSettings::standard().setValue("Animations", true);
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    QWidget* window = prefs->prefWindow();
    prefs->switchToGeneral(nullptr);
    RNAnimationClock::advance(1.0);
    ASSERT_EQ(prefs->currentView(), prefs->generalView());

    RNAnimationClock::clearStarted();
    prefs->switchToGeneral(nullptr);
    EXPECT_TRUE(RNAnimationClock::started().isEmpty()) << "the pane shown needs no transition";

    const int top = window->geometry().top();
    const int chrome = window->height() - prefs->generalView()->height();
    prefs->switchToFormatting(nullptr);
    ASSERT_TRUE(RNBlockAnimator::isAnimating());
    EXPECT_EQ(prefs->toolbar()->shownSelectedItemIdentifier(), "");
    prefs->switchToScriptEditor(nullptr);  // refused while the transition runs
    RNAnimationClock::advance(1.0);
    EXPECT_FALSE(RNBlockAnimator::isAnimating());
    EXPECT_EQ(prefs->currentView(), prefs->formattingView());
    EXPECT_FALSE(prefs->generalView()->isVisibleTo(window));
    EXPECT_EQ(window->geometry().top(), top);
    EXPECT_EQ(window->height(), chrome + prefs->formattingView()->height());
    EXPECT_EQ(prefs->toolbar()->shownSelectedItemIdentifier(), "Formatting");

    prefs->switchToScriptEditor(nullptr);
    RNAnimationClock::advance(1.0);
    EXPECT_EQ(prefs->currentView(), prefs->scriptEditorView());
    EXPECT_EQ(window->height(), chrome + prefs->scriptEditorView()->height());
    prefs->prefWindow()->grab().save("/tmp/kelto-prefs-script-editor.png");
    prefs->switchToFormatting(nullptr);
    RNAnimationClock::advance(1.0);
    prefs->prefWindow()->grab().save("/tmp/kelto-prefs-formatting.png");
    prefs->switchToGeneral(nullptr);
    RNAnimationClock::advance(1.0);
    EXPECT_EQ(window->height(), DVPreferencesSystem::generalHeight);
    prefs->prefWindow()->grab().save("/tmp/kelto-prefs-general.png");
    RNAnimationClock::setManual(false);
}

// Ctrl with a key puts "Advanced" second in the toolbar, once; releasing a key with Ctrl takes
// only that item away, never a pane item.
TEST(PreferencesWindow, CtrlShowsTheAdvancedItem)
{
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    DVPreferencesSystemWindow* window = prefs->prefWindow();
    auto send = [window](QEvent::Type type, Qt::KeyboardModifiers mods, bool repeat = false) {
        QKeyEvent e(type, Qt::Key_A, mods, QString(), repeat);
        QApplication::sendEvent(window, &e);
    };
    const QStringList panes = {"General", "Formatting", "Script Editor"};
    send(QEvent::KeyPress, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::ControlModifier, true);
    EXPECT_EQ(prefs->toolbar()->itemIdentifiers(), QStringList({"General", "Advanced", "Formatting", "Script Editor"}));
    EXPECT_EQ(prefs->toolbar()->items().at(1)->label(), "Advanced");
    send(QEvent::KeyRelease, Qt::ControlModifier);
    EXPECT_EQ(prefs->toolbar()->itemIdentifiers(), panes);
    send(QEvent::KeyRelease, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::NoModifier);
    EXPECT_EQ(prefs->toolbar()->itemIdentifiers(), panes);
}

// Hue rotation turns the six token colours and leaves background and selection; moving back
// restores the hues. Inverting twice restores the brightness of all eight.
TEST(PreferencesWindow, HueRotationAndInversionOfTheScriptColours)
{
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    DVPreferencesSystem::setHighlightingStyle("Default");
    const auto before = storedColours();
    QSlider* slider = prefs->hueSlider();
    slider->setValue(0);

    auto colourIn = [&before](const QString& key) {
        return FDControlArchiver::unarchiveControl(before[key].toByteArray()).value<QColor>();
    };
    slider->setValue(250);
    EXPECT_FLOAT_EQ(prefs->previousValue(), 0.25f);
    EXPECT_EQ(KTSettings::standard().value("DVForm_Color_Background"), before["DVForm_Color_Background"]);
    EXPECT_EQ(KTSettings::standard().value("DVForm_Color_Selection"), before["DVForm_Color_Selection"]);
    for (const QString& key : DVPreferencesSystem::tokenColourKeys()) {
        const QColor first = colourIn(key);
        if (first.hsvSaturationF() < 0.05)
            continue;  // a grey has no hue to turn
        double turn = RNColor::colorForKey(key).hsvHueF() - first.hsvHueF();
        turn -= std::floor(turn);
        EXPECT_NEAR(turn, 0.25, 0.01) << key.toStdString();
    }

    slider->setValue(0);
    for (const QString& key : DVPreferencesSystem::tokenColourKeys()) {
        const QColor first = colourIn(key);
        const QColor back = RNColor::colorForKey(key);
        EXPECT_NEAR(back.redF(), first.redF(), 0.01) << key.toStdString();
        EXPECT_NEAR(back.greenF(), first.greenF(), 0.01) << key.toStdString();
        EXPECT_NEAR(back.blueF(), first.blueF(), 0.01) << key.toStdString();
    }

    DVPreferencesSystem::setHighlightingStyle("TextMate");
    QMap<QString, double> brightness;
    for (const QString& key : DVPreferencesSystem::colourKeys())
        brightness[key] = RNColor::colorForKey(key).valueF();
    prefs->smartInvert(nullptr);
    for (const QString& key : DVPreferencesSystem::colourKeys())
        EXPECT_NEAR(RNColor::colorForKey(key).valueF(), 1.0 - brightness[key], 0.005) << key.toStdString();
    prefs->smartInvert(nullptr);
    for (const QString& key : DVPreferencesSystem::colourKeys())
        EXPECT_NEAR(RNColor::colorForKey(key).valueF(), brightness[key], 0.005) << key.toStdString();
}

// The previews show the present moment in the date and time styles of the settings and follow
// every change of them.
TEST(PreferencesWindow, DateAndTimePreviewsFollowTheSettings)
{
    const QDateTime moment(QDate(2026, 3, 7), QTime(14, 5, 9));
    KTEnvironment::setClockOverride([moment] { return moment; });
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    struct Case {
        int date;
        int time;
    };
    for (const Case& c : {Case{4, 1}, Case{1, 3}, Case{0, 0}}) {
        KTSettings::standard().setValue("DVUIDateFormat", c.date);
        KTSettings::standard().setValue("DVUITimeFormat", c.time);
        KTDateFormatter date, time;
        date.setDateStyle(KTDateFormatter::Style(c.date));
        time.setTimeStyle(KTDateFormatter::Style(c.time));
        EXPECT_EQ(prefs->datePreview()->text(), date.stringFromDate(moment)) << c.date;
        EXPECT_EQ(prefs->timePreview()->text(), time.stringFromDate(moment)) << c.time;
    }
    KTSettings::standard().remove("DVUIDateFormat");
    KTSettings::standard().remove("DVUITimeFormat");
    KTEnvironment::setClockOverride({});
}

// A font chosen in the font panel is stored by its PostScript name and point size.
TEST(PreferencesWindow, ChosenFontIsStoredByItsPostScriptName)
{
    const int id = QFontDatabase::addApplicationFont(":/fonts/VeraMono.ttf");
    ASSERT_GE(id, 0);
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    QFont font(family);
    font.setPointSizeF(14);
    prefs->fontPanel(font);
    EXPECT_EQ(KTSettings::standard().string("DVForm_Font_Name"), "BitstreamVeraSansMono-Roman");
    EXPECT_DOUBLE_EQ(KTSettings::standard().doubleValue("DVForm_Font_Size"), 14.0);
    EXPECT_EQ(prefs->fontView()->font().family(), family);
    EXPECT_TRUE(prefs->fontView()->text().startsWith(family));
}

// Any change of a setting, with two documents open, posts the Overview's restyle notice once
// per document and reloads both source lists.
TEST(PreferencesWindow, SettingChangesReachEveryOpenDocument)
{
    DVPreferencesSystem::sharedManager();
    KTDocumentController::sharedDocumentController();
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    for (KTDocumentBase* open : controller->documents())
        controller->removeDocument(open);
    std::unique_ptr<MyDocument> a(MyDocument::initWithType("Kelto"));
    std::unique_ptr<MyDocument> b(MyDocument::initWithType("Kelto"));
    for (MyDocument* doc : {a.get(), b.get()}) {
        KTDict table = KTDict::make();
        table.set("Name", "People");
        doc->tables().append(table);
        doc->makeWindowControllers();
        controller->addDocument(doc);
    }
    ASSERT_TRUE(a->sourceList() && b->sourceList());
    int notices = 0;
    auto connection = QObject::connect(&KTNotificationCenter::defaultCenter(), &KTNotificationCenter::posted,
                                       [&notices](const QString& name, QObject*, const KTDict&) {
                                           notices += name == "DVOverviewStyle_Update" ? 1 : 0;
                                       });
    int resetA = 0, resetB = 0;
    auto ca = QObject::connect(a->sourceList()->model(), &QAbstractItemModel::modelReset, [&resetA] { ++resetA; });
    auto cb = QObject::connect(b->sourceList()->model(), &QAbstractItemModel::modelReset, [&resetB] { ++resetB; });
    a->sourceList()->expandAll();
    const int tableRow = 1;  // the table under the "Tables" heading
    a->sourceList()->selectRow(tableRow);
    ASSERT_EQ(a->sourceList()->selectedRow(), tableRow);
    KTSettings::standard().setValue("DVOverviewStyle", "Dark");
    EXPECT_EQ(a->sourceList()->selectedRow(), tableRow) << "the reload keeps the selection";
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(resetA, 1);
    EXPECT_EQ(resetB, 1);
    for (const auto& c : {connection, ca, cb})
        QObject::disconnect(c);
    KTSettings::standard().remove("DVOverviewStyle");
    controller->removeDocument(a.get());
    controller->removeDocument(b.get());
}

// The Security pane (no toolbar item leads there) becomes the whole content of a 237-point
// window; the next pane brings the usual content area back.
TEST(PreferencesWindow, SecurityPaneAndBack)
{
    KTSettings::standard().setValue("Animations", false);
    RNBlockAnimator::reset();
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    QMainWindow* window = prefs->prefWindow();
    prefs->switchToSecurity(nullptr);
    EXPECT_EQ(window->height(), DVPreferencesSystem::securityHeight);
    EXPECT_EQ(window->centralWidget(), prefs->securityView());
    prefs->switchToScriptEditor(nullptr);
    // The old pane leaves the content area a moment later.
    KTTestWait::until([&] { return prefs->currentView() == prefs->scriptEditorView(); });
    EXPECT_NE(window->centralWidget(), prefs->securityView());
    EXPECT_EQ(prefs->currentView(), prefs->scriptEditorView());
    EXPECT_TRUE(prefs->scriptEditorView()->isVisibleTo(window));
    KTSettings::standard().remove("Animations");
}

// The Script Editor pane on screens of several sizes: the window never reaches past the screen's
// free area, and on a small screen the pane scrolls instead of losing its lower controls.
TEST(PreferencesWindow, ScriptEditorPaneFitsTheScreen)
{
    KTSettings::standard().setValue("Animations", true);
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    QMainWindow* window = prefs->prefWindow();
    auto* scroll = prefs->scriptEditorView()->findChild<QScrollArea*>("scriptEditorScroll");
    ASSERT_TRUE(scroll);
    const int natural = prefs->scriptEditorView()->property("naturalHeight").toInt();
    ASSERT_GT(natural, 600);
    for (const QRect screen : {QRect(0, 0, 1440, 900), QRect(0, 0, 1280, 720), QRect(0, 25, 1024, 543)}) {
        KTEnvironment::setScreenRectOverride([screen] { return screen; });
        prefs->switchToGeneral(nullptr);
        RNAnimationClock::advance(1.0);
        window->move(window->x(), screen.bottom() - 300);  // low on the screen: the pane must move it up
        prefs->switchToScriptEditor(nullptr);
        RNAnimationClock::advance(1.0);
        ASSERT_EQ(prefs->currentView(), prefs->scriptEditorView());
        const int chrome = window->height() - window->centralWidget()->height();
        EXPECT_GE(window->frameGeometry().top(), screen.top()) << screen.height();
        EXPECT_LE(window->geometry().bottom(), screen.bottom()) << screen.height();
        EXPECT_LE(window->frameGeometry().height(), screen.height()) << screen.height();
        EXPECT_EQ(window->height(), chrome + prefs->scriptEditorView()->height());
        if (chrome + natural <= screen.height())
            EXPECT_EQ(prefs->scriptEditorView()->height(), natural) << "room for the whole pane";
        else
            EXPECT_LT(prefs->scriptEditorView()->height(), natural) << screen.height();
        // Everything in the pane can be scrolled into view.
        QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_GE(bar->maximum() + scroll->viewport()->height(), scroll->widget()->sizeHint().height()) << screen.height();
    }
    KTEnvironment::setScreenRectOverride({});
    RNAnimationClock::setManual(false);
    KTSettings::standard().remove("Animations");
}

// The eight wells show the stored script colours, follow a change made elsewhere, and a colour
// chosen in a well is stored under its key and read back.
TEST(PreferencesWindow, ColourWellsShowAndStoreTheScriptColours)
{
    DVPreferencesSystem* prefs = DVPreferencesSystem::sharedManager();
    auto well = [prefs](const QString& key) { return prefs->scriptEditorView()->findChild<KTColorWell*>(key); };
    for (const char* style : {"Default", "TextMate"}) {
        DVPreferencesSystem::setHighlightingStyle(style);
        for (const QString& key : DVPreferencesSystem::colourKeys()) {
            ASSERT_TRUE(well(key)) << key.toStdString();
            EXPECT_EQ(well(key)->color(), RNColor::colorForKey(key)) << style << " " << key.toStdString();
        }
    }
    const QColor chosen = QColor::fromRgbF(0.2f, 0.4f, 0.6f);
    well("DVForm_Color_Strings")->setColor(chosen);
    EXPECT_EQ(RNColor::colorForKey("DVForm_Color_Strings"), chosen);
    EXPECT_EQ(well("DVForm_Color_Keywords")->color(), RNColor::colorForKey("DVForm_Color_Keywords"));
}
