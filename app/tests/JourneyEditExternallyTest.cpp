// Edit Externally through the real window: the toolbar's menu lists the desktop's applications
// for a script (desktop entries of the test's own, read by GIO), each once and with its own
// icon, never one of the excluded names; choosing one starts it on the script's file.

#include "app/tests/KTJourney.h"

#include "platform/testing/KTTestDesktopApplications.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "platform/testing/KTTestFileWatch.h"
#include "toolkit/controls/KTRYZImagePopUpButton.h"

#include <QTimer>
#include <algorithm>

namespace {

// Before main, so before GIO first reads the folders.
const KTTestDesktopApplications& desktop = KTTestDesktopApplications::install();

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ShownMenu {
    QStringList titles;
    QList<QIcon> icons;
};

bool lists(QMenu* menu, const QString& title)
{
    const QList<QAction*> items = menu->actions();
    return std::any_of(items.cbegin(), items.cend(), [&title](QAction* a) { return a->text() == title; });
}

// Clicks the icon button as a person does; when its menu shows, notes its items and clicks the
// one of that title (or closes the menu when there is none). The desktop's applications are
// looked up off the window's thread: the menu is read once it lists the one awaited (by default
// the title clicked).
ShownMenu clickMenuItem(KTRYZImagePopUpButton* button, const QString& title, const QString& awaited = QString())
{
    ShownMenu shown;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    QMenu* menu = nullptr;
    const QString listed = awaited.isEmpty() ? title : awaited;
    KTTestWait::until([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() && (listed.isEmpty() || lists(menu, listed));
    });
    if (!menu)
        return shown;
    QAction* chosen = nullptr;
    for (QAction* item : menu->actions()) {
        shown.titles << item->text();
        shown.icons << item->icon();
        if (!title.isEmpty() && item->text() == title && !chosen)
            chosen = item;
    }
    if (chosen)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    else
        menu->close();
    return shown;
}

}  // namespace

TEST_F(Journey, EditExternallyListsTheDesktopsApplicationsAndOpensTheScriptInTheOneChosen)
{
    // $VISUAL set for this journey only.
    struct Visual {
        Visual() : had(qEnvironmentVariableIsSet("VISUAL")), saved(qgetenv("VISUAL")) { qputenv("VISUAL", "true"); }
        ~Visual() { had ? qputenv("VISUAL", saved) : qunsetenv("VISUAL"); }
        bool had;
        QByteArray saved;
    } visualSet;
    QString asked;
    KTModalAlert::setResponder([&asked](const QString&, const QString& message, const QStringList&) {
        asked = message;
        return QStringLiteral("Stop");
    });
    desktop.clearOpened();

    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    auto* button = doc->window()->findChild<KTRYZImagePopUpButton*>(QStringLiteral("editExternallyButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());

    const QString first = QString::fromLatin1(KTTestDesktopApplications::defaultName);
    const QString second = QString::fromLatin1(KTTestDesktopApplications::secondName);
    const ShownMenu menu = clickMenuItem(button, first);
    settle();

    // The default item, then the desktop's applications (its default first), then $VISUAL.
    ASSERT_GE(menu.titles.size(), 5) << menu.titles.join(QLatin1String(", ")).toStdString();
    EXPECT_EQ(menu.titles.mid(0, 3).join(QLatin1String(" | ")), QStringLiteral("Default Application | %1 | %2").arg(first, second));
    const qsizetype plain = menu.titles.indexOf(QString::fromLatin1(KTTestDesktopApplications::plainName));
    const qsizetype visual = menu.titles.indexOf(QStringLiteral("$VISUAL (true)"));
    EXPECT_GT(plain, 2);
    EXPECT_GT(visual, plain);
    // An excluded name is never offered, a title already listed not twice.
    EXPECT_FALSE(menu.titles.contains(QString::fromLatin1(KTTestDesktopApplications::excludedName)));
    EXPECT_EQ(menu.titles.count(first), 1);
    EXPECT_EQ(menu.titles.count(QStringLiteral("Default Application")), 1);
    // Each with its own icon: the entry's file, or a generic one where the theme has none.
    EXPECT_EQ(menu.icons.at(1).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_FALSE(menu.icons.at(2).isNull());

    // The chosen application was started on the script's file, and the editor waits for it.
    const QString opened = desktop.opened(QString::fromLatin1(KTTestDesktopApplications::defaultTag));
    ASSERT_TRUE(settleUntil([&] { return QFile::exists(opened); }));
    ASSERT_TRUE(editor->editingExternally());
    EXPECT_EQ(readAll(opened), editor->externPath());
    EXPECT_EQ(QFileInfo(editor->externPath()).fileName(), QStringLiteral("Count Orders.js"));
    EXPECT_EQ(readAll(editor->externPath()), editor->textView()->toPlainText());
    EXPECT_TRUE(editor->textView()->isReadOnly());
    // The second entry of the same name was not the one started.
    EXPECT_FALSE(QFile::exists(desktop.opened(QString::fromLatin1(KTTestDesktopApplications::sameTitleTag))));

    // Another application while the first edit runs: asked to stop, then the script's file in
    // a new folder goes to the new one.
    const QString firstPath = editor->externPath();
    clickMenuItem(button, second);
    const QString openedSecond = desktop.opened(QString::fromLatin1(KTTestDesktopApplications::secondTag));
    ASSERT_TRUE(settleUntil([&] { return QFile::exists(openedSecond); }));
    EXPECT_EQ(asked, QStringLiteral("Stop Editing Externally?"));
    EXPECT_EQ(readAll(openedSecond), editor->externPath());
    EXPECT_NE(QFileInfo(editor->externPath()).absolutePath(), QFileInfo(firstPath).absolutePath());
    EXPECT_TRUE(editor->editingExternally());

    editor->cancelExternalEditDontAsk();
}

// A desktop entry whose theme icon is a named pipe nobody writes to: the menu lists it with the
// generic icon and never opens the pipe, the window goes on answering, and an entry whose theme
// icon is a picture shows that picture.
TEST_F(Journey, EditExternallyNeverOpensAThemeIconThatIsAPipe)
{
    KTTestFileWatch pipe(desktop.pipeThemeIconPath());
    ASSERT_TRUE(pipe.isValid());
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* button = doc->window()->findChild<KTRYZImagePopUpButton*>(QStringLiteral("editExternallyButton"));
    ASSERT_NE(button, nullptr);

    const QString piped = QString::fromLatin1(KTTestDesktopApplications::pipeThemeName);
    const QString blue = QString::fromLatin1(KTTestDesktopApplications::blueThemeName);
    // Opened twice: the second showing is drawn from the list already found.
    for (int showing = 0; showing < 2; ++showing) {
        const ShownMenu menu = clickMenuItem(button, QString(), piped);
        const qsizetype atPipe = menu.titles.indexOf(piped);
        const qsizetype atBlue = menu.titles.indexOf(blue);
        ASSERT_GE(atPipe, 0) << menu.titles.join(QLatin1String(", ")).toStdString();
        ASSERT_GE(atBlue, 0);
        EXPECT_FALSE(menu.icons.at(atPipe).isNull());
        EXPECT_NE(menu.icons.at(atPipe).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
        EXPECT_EQ(menu.icons.at(atBlue).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
        bool ran = false;
        QTimer::singleShot(0, doc->window(), [&ran] { ran = true; });
        EXPECT_TRUE(settleUntil([&ran] { return ran; }));
    }
    EXPECT_FALSE(pipe.opened());
}
