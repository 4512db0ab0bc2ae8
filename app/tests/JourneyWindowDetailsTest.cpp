// Details a person meets in the document window: tabs of one table told apart by their tips, the
// Export sheet on the table shown, Insert Record only where it can insert, a new table listed as
// soon as it is named, a field's type chosen with one click, the form offered on leaving a new
// table taking none of the keys typed meanwhile, and a program that writes no debugging lines.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignView.h"
#include "exchange/DVExportController.h"
#include "shell/tabs/TBPopupButton.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

QToolButton* toolbarButton(MyDocument* doc, const QString& identifier)
{
    QToolBar* bar = doc->window()->toolbar()->widget();
    for (auto* button : bar->findChildren<QToolButton*>())
        if (button->objectName() == identifier && button->isVisible())
            return button;
    return nullptr;
}

// The tip the tab bar shows over the tab of the label and type.
QString tabTip(MyDocument* doc, const QString& label, const QString& type)
{
    TBView* bar = doc->tabManager()->tabbar();
    for (TBTabItemIdentifier* ident : doc->tabManager()->openItems()) {
        if (ident->name() != label || ident->type() != type || !ident->view())
            continue;
        const QPoint at = ident->view()->geometry().center();
        QHelpEvent event(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &event);
        return QToolTip::text();
    }
    return QString();
}

}  // namespace

class JourneyWindowDetails : public Journey {};

// The design and the records of one table carry its name; their tips say which is which.
TEST_F(JourneyWindowDetails, TabsOfOneTableAreToldApartByTheirTips)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contacts"));
    openFromSourceList(doc, QStringLiteral("Contacts"), Qt::AltModifier);
    EXPECT_EQ(tabLabels(doc).count("Contacts"), 2);
    EXPECT_EQ(tabTip(doc, "Contacts", DVTabType::TableEdit), "Contacts \u2014 Table Data");
    EXPECT_EQ(tabTip(doc, "Contacts", DVTabType::TableDesign), "Contacts \u2014 Table Design");
    EXPECT_EQ(tabTip(doc, "Overview", "Overview"), "Overview");
}

// File ▸ Export… chooses the table the window shows, not the first one.
TEST_F(JourneyWindowDetails, ExportStartsOnTheTableShown)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList tables = doc->database()->tablesList();
    ASSERT_GE(tables.size(), 2);
    const QString shown = tables.last();
    openFromSourceList(doc, shown);
    ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    choose(QStringLiteral("Export\u2026"));
    QComboBox* objects = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = w->findChild<QComboBox*>("miniTable"); found && found->isVisible())
                objects = found;
        return objects != nullptr;
    }));
    EXPECT_EQ(objects->currentText(), shown);
    objects->window()->close();
    settle();
}

// A table without relationships shows no inner tab to insert into: Insert and Uninsert Record
// stand dimmed, and look it.
TEST_F(JourneyWindowDetails, InsertRecordStandsDimmedOnATableOfItsOwn)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Orders"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::TableEdit);
    // How dark a button is: the mean lightness of its picture and label.
    const auto lightness = [](QToolButton* button) {
        const QImage image = button->grab().toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += QColor(image.pixel(x, y)).lightnessF();
        return sum / double(image.width() * image.height());
    };
    for (const char* id : {"Insert Record", "Uninsert Record"}) {
        QToolButton* button = toolbarButton(doc, QString::fromLatin1(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->isEnabled()) << id;
        // And it looks dimmed: a grey picture greyed looks the same, so picture and label fade.
        const double dimmed = lightness(button);
        button->setEnabled(true);
        const double shown = lightness(button);
        button->setEnabled(false);
        EXPECT_GT(dimmed - shown, 0.01) << id;
    }
    QToolButton* add = toolbarButton(doc, QStringLiteral("Add Record"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
}

// A new table: listed once named, its field's type chosen with one click, and the form it is
// offered on leaving takes none of the keys typed meanwhile.
TEST_F(JourneyWindowDetails, ANewTableIsListedOnceNamedAndItsTypeTakesOneClick)
{
    DVTableDesignView::setResponder({});
    choose(QStringLiteral("New Database"));
    ASSERT_TRUE(settleUntil([this] { return menu_->currentDocument() != nullptr; }));
    MyDocument* doc = menu_->currentDocument();
    QApplication::setActiveWindow(doc->window());
    doc->createNewTable(nullptr);
    DVTableDesignView* d = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (d = dynamic_cast<DVTableDesignView*>(selectedController(doc))) != nullptr; }));
    // The naming bar: a name typed and ended with Return.
    QLineEdit* nameField = d->askForNameText();
    ASSERT_TRUE(settleUntil([&] { return nameField->isVisible() && nameField->isEnabled(); }));
    QTest::keyClicks(nameField, QStringLiteral("Books"));
    QTest::keyClick(nameField, Qt::Key_Return);
    settle(100);
    EXPECT_TRUE(sourceListRows(doc).contains(QStringLiteral("Books"))) << sourceListRows(doc).join(", ").toStdString();
    EXPECT_TRUE(doc->database()->tablesList().contains(QStringLiteral("Books")));

    // A field, then its type: one click opens the list.
    d->addRowButtonPressed(nullptr);
    settle();
    RNEasyTableView* grid = d->tableView();
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(1, 0)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Title"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle(QApplication::doubleClickInterval() + 50);
    const QModelIndex type = grid->model()->index(1, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(type).center());
    QComboBox* menu = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        menu = qobject_cast<QComboBox*>(grid->indexWidget(type));
        return menu && menu->view()->isVisible();
    })) << "one click opened no type list";
    menu->hidePopup();
    settle();

    // Leaving for the records: the form is offered beside the window, and Return and a letter
    // typed meanwhile leave it unanswered.
    clickViewButton(doc, 1);
    QPointer<QMessageBox> offer;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == "Create Form?")
                offer = box;
        return !offer.isNull();
    }));
    // A sheet on the window, "Create" its default button.
    EXPECT_EQ(offer->windowModality(), Qt::WindowModal);
    EXPECT_EQ(offer->parentWidget(), doc->window());
    ASSERT_NE(offer->defaultButton(), nullptr);
    EXPECT_EQ(offer->defaultButton()->text(), "Create");
    QWidget* typingInto = QApplication::focusWidget() ? QApplication::focusWidget() : doc->window();
    EXPECT_FALSE(offer->isAncestorOf(typingInto));
    QTest::keyClick(typingInto, Qt::Key_Return);
    QTest::keyClick(typingInto, Qt::Key_Space);
    settle();
    EXPECT_TRUE(offer->isVisible());
    EXPECT_TRUE(doc->forms().isEmpty());
    // Answered with the mouse, it is done.
    for (QAbstractButton* b : offer->buttons())
        if (b->text() == "Don't Create")
            b->click();
    settle();
    EXPECT_FALSE(offer && offer->isVisible());
    EXPECT_TRUE(doc->forms().isEmpty());
}

// Opening and saving documents, the help pages and the start leave no debugging lines behind.
TEST_F(JourneyWindowDetails, NoDebuggingLinesAreWritten)
{
    static QStringList written;
    written.clear();
    // Kelto's own lines: this build names their source file, Qt's libraries name none (and
    // Qt's headers stand under /usr).
    QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if ((type == QtDebugMsg || type == QtInfoMsg) && context.file && !QByteArray(context.file).startsWith("/usr/"))
            written << QString::fromUtf8(context.file) + QStringLiteral(": ") + text;
    });
    DVMenu::initialize();
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Help Pages"));
    settle(100);
    choose(QStringLiteral("Overview"));
    settle();
    qInstallMessageHandler(before);
    EXPECT_TRUE(written.isEmpty()) << written.join(" | ").toStdString();
}

// The View buttons of a form go to its other views, each in the tab of its object and kind of view
// as every opening does: a view already open is shown in its tab, never opened a second time.
TEST_F(JourneyWindowDetails, ViewButtonsOfAFormOpenNoViewTwice)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormData);
    for (int segment : {2, 3, 1, 3, 0, 3, 2, 3}) {
        clickViewButton(doc, segment);
        settle(50);
        QStringList tabs;
        for (TBTabItemIdentifier* ident : doc->tabManager()->openItems())
            tabs << ident->name() + "/" + ident->type();
        EXPECT_EQ(tabs.removeDuplicates(), 0) << "after segment " << segment << ": " << tabs.join(", ").toStdString();
    }
}

// On a screen of 1024 × 768 the document window opens whole on it, as large as the screen allows:
// its title bar, its right edge with the toolbar's search field and the window's buttons are on
// the screen. On a screen with the room it keeps its full size.
TEST_F(JourneyWindowDetails, TheDocumentWindowOpensWholeOnASmallScreen)
{
    struct ScreenOf {
        explicit ScreenOf(const QRect& r) { KTEnvironment::setScreenRectOverride([r] { return r; }); }
        ~ScreenOf() { KTEnvironment::setScreenRectOverride({}); }
    };
    const struct Case {
        const char* file;
        QRect screen;
        int width;  // of the frame: the screen's, or the window's own
    } cases[] = {
        {"Small.kelto", QRect(0, 0, 1024, 768), 1024},
        {"Large.kelto", QRect(0, 0, 1920, 1080), 1180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScreenOf screen(c.screen);
        MyDocument* doc = openSample(QString::fromLatin1(c.file));
        ASSERT_NE(doc, nullptr);
        QWidget* window = doc->window();
        ASSERT_TRUE(settleUntil([&] { return window->isVisible(); }));
        const QRect frame = window->frameGeometry();
        EXPECT_GE(frame.width(), c.width - 2 * KTEnvironment::titleBarAllowance);
        EXPECT_LE(frame.width(), c.width + 2 * KTEnvironment::titleBarAllowance);
        EXPECT_EQ(window->height(), 660);
        EXPECT_TRUE(c.screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // A desktop may tell the borders it draws around the window (a pixel or more on each
        // side) only after the window was placed: the window leaves the room for them.
        if (c.width == c.screen.width())
            EXPECT_LE(window->width() + 2, c.screen.width());
        QLineEdit* search = quickSearchField(doc);
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->isVisible());
        EXPECT_TRUE(c.screen.contains(QRect(search->mapToGlobal(QPoint()), search->size())));
        doc->close();
        settle();
    }
}

// The overflow menu (») lists the tabs the bar has no room for by the labels they show, the one in
// front ticked, also when a tab's label or the tab in front changed after the tabs were laid out
// (the help page's title arrives once the page is read).
TEST_F(JourneyWindowDetails, TheOverflowMenuListsTabsAsTheyStand)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    for (const char* object : {"Contacts", "Orders", "Contact Card", "Contact List", "Count Orders"})
        openFromSourceList(doc, QString::fromUtf8(object));
    openFromSourceList(doc, QStringLiteral("Contacts"), Qt::AltModifier);
    openFromSourceList(doc, QStringLiteral("Orders"), Qt::AltModifier);
    choose(QStringLiteral("Kelto Help"));
    TBPopupButton* overflow = doc->tabManager()->tabbar()->overflowButton();
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(settleUntil([&] {
        KTTabViewItem* front = doc->tabView()->selectedTabViewItem();
        return front && !front->label().isEmpty() && overflow->numberOfItems() > 1;
    })) << "the help tab never got its title, or every tab fits";
    const QString front = doc->tabView()->selectedTabViewItem()->label();

    overflow->menu()->popup(overflow->mapToGlobal(QPoint(0, overflow->height())));
    settle();
    QStringList listed;
    QString ticked;
    for (QAction* entry : overflow->menu()->actions()) {
        listed << entry->text();
        if (entry->isChecked())
            ticked = entry->text();
    }
    overflow->menu()->close();
    settle();
    EXPECT_FALSE(listed.contains(QString())) << listed.join(" | ").toStdString();
    EXPECT_EQ(ticked, front) << listed.join(" | ").toStdString();
}

// The Customize Toolbar sheet of a script's toolbar is open when the window takes another
// toolbar (Kelto Help, by its key in another window, opens the help in a tab of the document):
// the sheet goes with the toolbar it customised, and none of its buttons reaches a toolbar that
// is gone.
TEST_F(JourneyWindowDetails, TheToolbarSheetGoesWithItsToolbar)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Count Orders"));
    ASSERT_TRUE(settleUntil([&] { return doc->window()->toolbar()->identifier() != QLatin1String("Standard Toolbar"); }));
    QPointer<KTToolbar> before = doc->window()->toolbar();
    choose(QStringLiteral("Customise Toolbar\u2026"));
    QPointer<QDialog> sheet;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Customize Toolbar")
                sheet = d;
        return sheet != nullptr;
    }));
    QPointer<QAbstractButton> defaults;
    for (auto* b : sheet->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String("Use Default Set"))
            defaults = b;
    ASSERT_NE(defaults, nullptr);

    menuItem(QStringLiteral("Kelto Help"))->trigger();
    ASSERT_TRUE(settleUntil([&] { return !before; })) << "the window kept its toolbar";
    if (defaults && defaults->isVisible())
        defaults->click();
    settle();
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_TRUE(doc->window()->isVisible());
}
