#include "document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTSettings.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbar.h"
#include "platform/testing/KTTestWait.h"
#include "security/DVLogin.h"
#include "shell/bars/DVBottomButton.h"
#include "shell/bars/KTBottomPopUpButtonUnhidden.h"
#include "shell/sourcelist/SourceListTableView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/sourcelist/KTNewSourceListModel.h"
#include "shell/window/DVDocumentWindow.h"
#include "shell/window/DVSplitView.h"
#include "shell/window/KTAlphaBarView.h"
#include "shell/tabs/TBTabItemLayer.h"
#include "shell/tabs/TBView.h"
#include "platform/KTTabView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

KTDict named(const QString& name, const QString& label = QString())
{
    KTDict d = KTDict::make();
    d.set("Name", name);
    if (!label.isEmpty())
        d.set("Meta: Label", label);
    return d;
}

// A document with a few objects of every kind.
class FilledDocument : public MyDocument {
public:
    FilledDocument()
    {
        for (const char* t : {"Customers", "Orders", "Products", "Suppliers"})
            tables_.append(named(t));
        tables_.dictAt(1).set("Meta: Label", "orange");
        queries_.append(named("Big orders"));
        queries_.append(named("Late payers"));
        forms_.append(named("Customer card", "green"));
        forms_.append(named("Order entry"));
        reports_.append(named("Monthly sales"));
        scripts_.append(named("Send reminders", "purple"));
    }
};

// Records the object operations the window asks for instead of opening views.
class RecordingDocument : public FilledDocument {
public:
    QStringList operations;

protected:
    bool performObjectOperation(const QByteArray& operation, const QString& name, bool flag) override
    {
        operations << QString("%1(%2%3)").arg(QString(operation), name, flag ? ",YES" : "");
        return true;
    }
};

template <class Document>
struct FixtureOf {
    Document doc;
    DVDocumentWindow* window = nullptr;
    FixtureOf()
    {
        KTSettings::standard().setValue("Animations", false);
        KTSettings::standard().remove("NSSplitView Subview Frames MainWindowNSSplitView");
        window = doc.loadDocumentWindow();
        doc.windowControllerDidLoadNib(window);
        window->show();
        QApplication::processEvents();
    }
    ~FixtureOf() { delete window; }
    KTNewSourceList* list() { return doc.sourceList(); }
    int rowNamed(const QString& text)
    {
        for (int r = 0; r < list()->numberOfRows(); ++r)
            if (list()->itemAtRow(r).data().toString() == text)
                return r;
        return -1;
    }
    void select(const QString& text)
    {
        const int row = rowNamed(text);
        list()->selectRow(row);
        doc.outlineDidSelectRow(row, list()->typeOfRow(row));
    }
};

using Fixture = FixtureOf<RecordingDocument>;

QString shown(MyDocument& doc)
{
    QString s;
    for (int i = 0; i < 4; ++i)
        s += doc.bottomButton(i)->isCollapsed() ? '-' : 'X';
    return s;
}

}  // namespace

TEST(DocumentWindow, SetUpAssemblesTheWindow)
{
    Fixture f;
    EXPECT_EQ(f.window->minimumSize(), QSize(700, 400));
    // Every heading open, in order, with its records.
    EXPECT_EQ(f.list()->numberOfRows(), 5 + 4 + 2 + 2 + 1 + 1);
    for (int h = 0; h < 5; ++h)
        EXPECT_TRUE(f.list()->isItemExpanded(f.list()->listModel()->index(h, 0)));
    EXPECT_EQ(f.list()->itemAtRow(0).data().toString(), "TABLES");
    // The add menu never offers a query.
    QStringList titles;
    for (QAction* a : f.doc.addMenu()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"Table", "Form", "Report", "Script"}));
    // The standard toolbar, shown.
    ASSERT_TRUE(f.window->toolbar());
    EXPECT_EQ(f.window->toolbar()->identifier(), "Standard Toolbar");
    EXPECT_TRUE(f.window->toolbar()->isVisible());
    // The split view holds the source list pane and the tab area; the Overview was asked for as
    // a first-time one.
    ASSERT_TRUE(f.doc.splitView());
    EXPECT_EQ(f.doc.splitView()->count(), 2);
    EXPECT_EQ(f.doc.splitView()->widget(0), f.doc.buttonContainer());
    EXPECT_TRUE(f.doc.operations.contains("switchToOverview(,YES)"));
    EXPECT_FALSE(f.doc.loginWindowShown());
    EXPECT_TRUE(f.window->isVisible());

    // With the real tab operations the Overview is the only tab.
    FixtureOf<FilledDocument> real;
    ASSERT_TRUE(real.doc.tabView());
    EXPECT_EQ(real.doc.tabView()->numberOfTabViewItems(), 1);
    EXPECT_EQ(real.doc.tabView()->tabViewItemAtIndex(0)->label(), "Overview");
    // The toolbar's buttons reach the document.
    KTToolbar* toolbar = real.window->toolbar();
    EXPECT_TRUE(toolbar->itemWithIdentifier("DVST_Overview")->sendAction());
    EXPECT_TRUE(toolbar->itemWithIdentifier("DVST_Source List")->sendAction());
    EXPECT_TRUE(real.doc.isSourceListHidden());
}

namespace {

// An Overview background that counts the logins its Overview hears of.
class OverviewView : public QWidget, public DVOverviewHolder {
public:
    struct Overview : QObject, DVOverviewLogin {
        int logins = 0;
        void userDidLogin() override { ++logins; }
    } shown;
    QObject* overview() override { return &shown; }
};

}  // namespace

TEST(DocumentWindow, ModeTableFollowsTheShownKindAndLogins)
{
    FixtureOf<FilledDocument> f;
    SourceListTableView* modes = f.doc.modeTable();
    ASSERT_TRUE(modes);
    EXPECT_FALSE(modes->isVisible());
    QAbstractItemModel* model = modes->model();
    ASSERT_EQ(model->rowCount(), 6);
    ASSERT_EQ(model->columnCount(), 2);
    const char* texts[] = {"Overview", "Tables", "Queries", "Forms", "Reports", "Scripts"};
    const char* images[] = {"Overview",           "SourceList_Tables_32",  "SourceList_Query_32",
                            "SourceList_Forms_32", "SourceList_Reports_32", "SourceList_Scripts_32"};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(model->index(row, 1).data().toString(), texts[row]);
        EXPECT_EQ(model->index(row, 0).data(Qt::DecorationRole).toString(), images[row]);
        EXPECT_FALSE(KTImage::named(images[row]).isNull()) << images[row];
    }
    EXPECT_FALSE(f.doc.tableViewObjectValue("Other", 1).isValid());
    EXPECT_FALSE(f.doc.tableViewObjectValue("Modes", 6).isValid());

    // Opening a saved query selects "Tables"; the Find tab clears the selection.
    KTDict query = named("Recent orders");
    query.set("Table Name", "Orders");
    f.doc.queries().append(query);
    f.doc.switchToQueryView("Recent orders");
    EXPECT_EQ(f.window->selectedModeRow(), 1);
    // Every object tab selects its kind as it opens or comes to the front, so that Fast Access
    // lists that kind.
    f.doc.switchToFormDataView("Customer card");
    EXPECT_EQ(f.window->selectedModeRow(), 3);
    f.doc.switchToScriptView("Send reminders");
    EXPECT_EQ(f.window->selectedModeRow(), 5);
    f.doc.previousTab();
    EXPECT_EQ(f.window->selectedModeRow(), 3);
    f.doc.switchToFindView("ord");
    EXPECT_EQ(f.window->selectedModeRow(), -1);

    // A login reloads the table, keeping its selection, and tells the shown Overview.
    f.window->selectModeRow(3);
    auto* overview = new OverviewView;
    f.doc.tabView()->selectedTabViewItem()->setView(overview);
    f.doc.login(DVLogin::setPassword("any"));
    EXPECT_EQ(f.window->selectedModeRow(), 3);
    EXPECT_EQ(overview->shown.logins, 1);
}

TEST(DocumentWindow, LoginWindowOnlyWhenTheDocumentHasUsers)
{
    int made = 0;
    MyDocument::setLoginWindowFactory([&](MyDocument*, const KTList& users) -> QWidget* {
        ++made;
        EXPECT_EQ(users.count(), 1);
        return new QWidget;
    });
    {
        Fixture f;  // no users
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(f.window->isVisible());
    }
    {
        RecordingDocument doc;
        KTList users = KTList::make();
        users.append(named("admin"));
        doc.setUsers(users);
        DVDocumentWindow* window = doc.loadDocumentWindow();
        window->show();
        doc.windowControllerDidLoadNib(window);
        QApplication::processEvents();
        EXPECT_EQ(made, 1);
        EXPECT_TRUE(doc.loginWindowShown());
        EXPECT_FALSE(window->isVisible());  // only the login window is seen
        delete window;
    }
    MyDocument::setLoginWindowFactory(nullptr);
}

TEST(DocumentWindow, AProtectedDocumentShowsOnlyItsLoginWindowUntilALogin)
{
    QPointer<QWidget> loginWindow;
    MyDocument::setLoginWindowFactory([&](MyDocument*, const KTList&) -> QWidget* { return loginWindow = new QWidget; });
    RecordingDocument doc;
    KTList users = KTList::make();
    users.append(named("admin"));
    doc.setUsers(users);
    // As the document controller opens it, and again as a second open (File > Open, the
    // recent list) of the same document does: the document window is never shown, not even
    // for one pass of the event loop.
    doc.makeWindowControllers();
    for (int open = 0; open < 2; ++open) {
        doc.showWindows();
        EXPECT_FALSE(doc.window()->isVisible()) << open;
        ASSERT_TRUE(loginWindow);
        EXPECT_TRUE(loginWindow->isVisible()) << open;
        QApplication::processEvents();
        EXPECT_FALSE(doc.window()->isVisible()) << open;
    }
    // Only the document's own objects get its login.
    QObject stranger;
    EXPECT_FALSE(doc.getLoginWithAuth(&stranger)->isAllowedTo("Tables"));
    EXPECT_FALSE(doc.getLoginWithAuth(nullptr)->isAdmin());
    EXPECT_TRUE(doc.getLoginWithAuth(&doc)->isUnrestricted());

    doc.login(std::make_shared<DVLogin>(users.dictAt(0)));
    doc.showWindows();
    EXPECT_TRUE(doc.window()->isVisible());
    EXPECT_TRUE(doc.getLoginWithAuth(doc.window())->user().isSame(users.dictAt(0)));
    delete loginWindow;
    doc.close();
    MyDocument::setLoginWindowFactory(nullptr);
}

TEST(DocumentWindow, DeletingAnObjectKeepsTheSelectedRowOnItsObject)
{
    FixtureOf<FilledDocument> f;
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QStringLiteral("Delete"); });
    struct Case {
        const char* selected;
        const char* deleted;  // a query
    } cases[] = {
        {"Big orders", "Late payers"},    // below the selection
        {"Customer card", "Big orders"},  // above it
    };
    for (const Case& c : cases) {
        f.select(c.selected);
        ASSERT_EQ(f.list()->selectedRow(), f.rowNamed(c.selected));
        EXPECT_TRUE(f.doc.removeQueryNamed(c.deleted));
        EXPECT_EQ(f.list()->selectedRow(), f.rowNamed(c.selected)) << c.deleted;
    }
    KTModalAlert::setResponder({});
}

// The source list's rows (a row for each heading and for each record of an expanded heading)
// stand in the order the list shows them, whichever headings are open, and a record's row is found
// without walking the records above it: a query deleted among thousands keeps the selection on its
// object.
TEST(DocumentWindow, SourceListRowsFollowTheListsOrderAmongManyObjects)
{
    FixtureOf<FilledDocument> f;
    for (int i = 0; i < 3000; ++i)
        f.doc.queries().append(named(QStringLiteral("Query %1").arg(i)));
    f.list()->reloadData();
    KTNewSourceList* list = f.list();
    KTNewSourceListModel* model = list->listModel();
    const struct {
        const char* what;
        bool expanded;
    } cases[] = {{"every heading open", true}, {"every heading closed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int h = 0; h < model->rowCount(); ++h)
            list->setExpanded(model->index(h, 0), c.expanded);
        QModelIndexList shown;
        for (QModelIndex i = model->index(0, 0); i.isValid(); i = list->indexBelow(i))
            shown << i;
        ASSERT_EQ(list->numberOfRows(), shown.size());
        for (int r = 0; r < shown.size(); r += (r < 20 || r > shown.size() - 20) ? 1 : 97) {
            EXPECT_EQ(list->itemAtRow(r), shown.at(r)) << r;
            EXPECT_EQ(list->rowForItem(shown.at(r)), r) << r;
        }
        EXPECT_FALSE(list->itemAtRow(int(shown.size())).isValid());
    }
    for (int h = 0; h < model->rowCount(); ++h)
        list->setExpanded(model->index(h, 0), true);
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QStringLiteral("Delete"); });
    f.select(QStringLiteral("Query 2998"));
    EXPECT_TRUE(f.doc.removeQueryNamed(QStringLiteral("Query 2999")));
    EXPECT_TRUE(f.doc.removeQueryNamed(QStringLiteral("Query 10")));
    EXPECT_EQ(list->selectedRow(), f.rowNamed(QStringLiteral("Query 2998")));
    KTModalAlert::setResponder({});
}

TEST(DocumentWindow, DividerLimitsAndResizing)
{
    Fixture f;
    f.window->resize(1000, 600);
    QApplication::processEvents();
    DVSplitView* split = f.doc.splitView();
    split->moveDivider(50);
    EXPECT_EQ(split->dividerPosition(), 137);
    split->moveDivider(5000);
    EXPECT_EQ(split->dividerPosition(), split->width() / 2);
    split->moveDivider(220);
    EXPECT_EQ(split->dividerPosition(), 220);
    EXPECT_EQ(KTSettings::standard().value("NSSplitView Subview Frames MainWindowNSSplitView").toInt(), 220);

    const struct {
        double width, left;
        double wantLeft, wantRightX, wantRight;
    } cases[] = {
        {1000, 200, 200, 201, 799},  // the source list keeps its width
        {300, 200, 149, 150, 150},   // wider than the tab area: floor(w / 2) - 1
        {401, 250, 199, 200, 201},   // ceil on the right
        {150, 200, 74, 75, 75},      // the divider would not even fit
    };
    for (const auto& c : cases) {
        const auto panes = MyDocument::resizedPanes(QSizeF(c.width, 500), QRectF(0, 0, c.left, 500),
                                                    QRectF(c.left + 1, 0, 600, 500), 1);
        EXPECT_EQ(panes[0].width(), c.wantLeft) << c.width;
        EXPECT_EQ(panes[0].height(), 500);
        EXPECT_EQ(panes[1].x(), c.wantRightX) << c.width;
        EXPECT_EQ(panes[1].width(), c.wantRight) << c.width;
    }
    // A disabled divider stays where it is.
    split->setEnabled(false);
    EXPECT_FALSE(split->isEnabled());
    EXPECT_EQ(f.doc.splitViewAdditionalEffectiveRectOfDivider(split, 0),
              QRectF(split->widget(0)->width() - 16, split->widget(0)->height() - 23, 16, 23));
}

TEST(DocumentWindow, BottomBarButtonsFollowTheSelectedKind)
{
    Fixture f;
    EXPECT_EQ(shown(f.doc), "----");
    struct Step {
        const char* row;
        const char* buttons;  // add, remove, design, edit
        const char* designImage;
    };
    const Step steps[] = {
        {"Customers", "XXXX", "SB2_Design"},   {"Monthly sales", "XXX-", "SB2_Edit"}, {"QUERIES", "----", nullptr},
        {"TABLES", "X---", nullptr},           {"Send reminders", "XXXX", "SB2_Edit"}, {"Order entry", "XXXX", "SB2_Design"},
        {"Big orders", "XX--", nullptr},
    };
    for (const Step& s : steps) {
        f.select(s.row);
        EXPECT_EQ(shown(f.doc), s.buttons) << s.row;
        if (s.designImage)
            EXPECT_EQ(f.doc.bottomButton(2)->image().cacheKey(), KTImage::named(s.designImage).cacheKey()) << s.row;
    }
    // A saved query: the first button deletes, the second opens.
    EXPECT_EQ(f.doc.bottomButton(0)->action(), "removeButton");
    EXPECT_EQ(f.doc.bottomButton(1)->action(), "designButton");
    EXPECT_EQ(f.doc.bottomButton(0)->image().cacheKey(), KTImage::named("SB2_Minus").cacheKey());
    // A table afterwards restores the add and remove buttons; shown buttons end in their place.
    f.select("Orders");
    EXPECT_EQ(f.doc.bottomButton(0)->action(), "addButton");
    EXPECT_EQ(f.doc.bottomButton(1)->action(), "removeButton");
    EXPECT_EQ(f.doc.bottomButton(0)->image().cacheKey(), KTImage::named("SB2_Plus").cacheKey());
    EXPECT_EQ(f.doc.bottomButton(0)->x(), 0);
    EXPECT_EQ(f.doc.bottomButton(3)->x(), 93);
    EXPECT_TRUE(f.doc.bottomButton(3)->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(f.doc.bottomButton(i)->toolTip().isEmpty()) << i;
    EXPECT_EQ(f.doc.bottomButton(0)->toolTip(), "New");
    // At the narrowest source list the four buttons keep clear of the add pop-up.
    f.window->resize(1000, 600);
    f.doc.splitView()->moveDivider(50);
    QApplication::processEvents();
    auto* addMenu = f.doc.bottomButton(0)->parentWidget()->findChild<KTBottomPopUpButtonUnhidden*>();
    ASSERT_TRUE(addMenu);
    EXPECT_LE(f.doc.bottomButton(3)->geometry().right(), addMenu->geometry().left());
    EXPECT_GT(f.doc.bottomButton(3)->width(), 16);
    // No row: every button goes.
    f.doc.outlineDidSelectRow(-1, QString());
    EXPECT_EQ(shown(f.doc), "----");
    EXPECT_EQ(f.doc.bottomButton(0)->x(), -f.doc.bottomButton(0)->width());
    EXPECT_FALSE(f.doc.bottomButton(0)->isVisible());
}

TEST(DocumentWindow, DoubleClicksOpenByKindAndOptionOpensTheAlternateView)
{
    Fixture f;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    KTEnvironment::setModifiersOverride([&] { return mods; });
    const struct {
        const char* row;
        bool option;
        const char* operation;
    } cases[] = {
        {"Customers", false, "switchToTableEditView(Customers,YES)"},
        {"Customers", true, "switchToTableDesignView(Customers,YES)"},
        {"Big orders", false, "switchToQueryView(Big orders,YES)"},
        {"Big orders", true, "switchToQueryViewInForm(Big orders,YES)"},
        {"Order entry", false, "switchToFormDataView(Order entry,YES)"},
        {"Order entry", true, "switchToFormDesignView(Order entry,YES)"},
        {"Monthly sales", true, "switchToReportView(Monthly sales,YES)"},
        {"Send reminders", false, "switchToScriptView(Send reminders,YES)"},
        {"Send reminders", true, "switchToScriptRun(Send reminders,YES)"},
    };
    for (const auto& c : cases) {
        f.doc.operations.clear();
        mods = c.option ? Qt::AltModifier : Qt::NoModifier;
        const int row = f.rowNamed(c.row);
        f.doc.outlineDidDoubleClickOnRow(row, f.list()->typeOfRow(row));
        EXPECT_EQ(f.doc.operations, QStringList({c.operation})) << c.row << c.option;
    }
    mods = Qt::NoModifier;
    // A heading follows the setting.
    const int tables = f.rowNamed("TABLES");
    f.doc.operations.clear();
    KTSettings::standard().setValue("DVSourceListAction", "Do nothing");
    f.doc.outlineDidDoubleClickOnRow(tables, "Tables");
    EXPECT_TRUE(f.doc.operations.isEmpty());
    EXPECT_TRUE(f.list()->isItemExpanded(f.list()->itemAtRow(tables)));
    KTSettings::standard().setValue("DVSourceListAction", "Expand/Collapse the heading");
    f.doc.outlineDidDoubleClickOnRow(tables, "Tables");
    EXPECT_FALSE(f.list()->isItemExpanded(f.list()->itemAtRow(tables)));
    f.doc.outlineDidDoubleClickOnRow(tables, "Tables");
    EXPECT_TRUE(f.list()->isItemExpanded(f.list()->itemAtRow(tables)));
    KTSettings::standard().remove("DVSourceListAction");
    // The default, "Create a new object": a new table.
    f.list()->selectRow(-1);
    QMouseEvent press(QEvent::MouseButtonPress, f.list()->rectOfRow(tables).center(),
                      f.list()->viewport()->mapToGlobal(f.list()->rectOfRow(tables).center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.list()->viewport(), &press);
    f.doc.outlineDidDoubleClickOnRow(tables, "Tables");
    EXPECT_EQ(f.doc.operations, QStringList({"add_table()"}));
    // Nothing for row -1.
    f.doc.operations.clear();
    f.doc.outlineDidDoubleClickOnRow(-1, QString());
    EXPECT_TRUE(f.doc.operations.isEmpty());
    KTEnvironment::setModifiersOverride(nullptr);
}

TEST(DocumentWindow, ResponderNoticesAndHidingThePanes)
{
    Fixture f;
    QStringList notices;
    QObject* responder = nullptr;
    auto c = QObject::connect(&KTNotificationCenter::defaultCenter(), &KTNotificationCenter::posted,
                              [&](const QString& name, QObject* object, const KTDict& info) {
                                  if (name == "DVResponderDidChange" && object == f.window) {
                                      notices << name;
                                      responder = info.value("Responder").value<QObject*>();
                                  }
                              });
    f.window->makeFirstResponder(nullptr);
    EXPECT_TRUE(notices.isEmpty());
    f.window->makeFirstResponder(f.list());
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(responder, f.list());
    QObject::disconnect(c);

    // Hiding the source list slides the split view left by the pane and disables the divider.
    const int paneWidth = f.doc.buttonContainer()->width();
    f.doc.toggleSourceList();
    EXPECT_TRUE(f.doc.isSourceListHidden());
    EXPECT_EQ(f.doc.splitView()->x(), -(paneWidth + 1));
    EXPECT_FALSE(f.doc.splitView()->isEnabled());
    f.doc.toggleSourceList();
    EXPECT_FALSE(f.doc.isSourceListHidden());
    EXPECT_EQ(f.doc.splitView()->x(), 0);
    EXPECT_TRUE(f.doc.splitView()->isEnabled());

    // Hiding the tab bar gives the tab view the whole height and lets the title line go.
    QWidget* area = f.doc.tabAreaView();
    f.doc.hideTabBar();
    EXPECT_EQ(area->geometry().height(), area->parentWidget()->height());
    EXPECT_TRUE(f.window->showLine());
    f.doc.showTabBar();
    EXPECT_EQ(area->y(), f.doc.tabBarParentView()->height());
    EXPECT_FALSE(f.window->showLine());
}

TEST(DocumentWindow, ClosingTheLastWindowBringsTheWelcomeWindowBack)
{
    QWidget welcome;
    DVDocumentWindow::setWelcomeWindowProvider([&] { return &welcome; });
    DVDocumentWindow::setOpenDocumentCounter([] { return 0; });
    const struct {
        const char* what;
        QVariant setting;
        bool terminating;
        bool shown;
    } cases[] = {
        {"no setting", QVariant(), false, true},
        {"setting YES", true, false, true},
        {"setting NO", false, false, false},
        {"quitting", true, true, false},
    };
    for (const auto& c : cases) {
        welcome.hide();
        KTSettings::standard().setValue("DVShowWelcomeScreen", c.setting);
        DVDocumentWindow window;
        window.show();
        if (c.terminating)
            window.applicationWillTerminate();
        window.close();
        EXPECT_EQ(welcome.isVisible(), c.shown) << c.what;
        EXPECT_TRUE(window.allowsClose());
        // A second close goes straight through and does not look at the welcome window.
        welcome.hide();
        window.close();
        EXPECT_FALSE(welcome.isVisible()) << c.what;
    }
    KTSettings::standard().remove("DVShowWelcomeScreen");
    DVDocumentWindow::setWelcomeWindowProvider(nullptr);
    DVDocumentWindow::setOpenDocumentCounter(nullptr);
}

TEST(DocumentWindow, TitleRowShowsTheStripUnderTheMenuBar)
{
    FixtureOf<FilledDocument> f;
    f.window->menuBar()->addMenu("File");
    // The strip is laid in a moment after the layout.
    ASSERT_TRUE(KTTestWait::until([&] { return f.window->findChild<KTAlphaBarView*>() != nullptr; }));
    for (int width : {900, 1200}) {
        f.window->resize(width, 600);
        QApplication::processEvents();
        const QImage image = f.window->grab().toImage();
        const QPoint corner((width - 3) * image.devicePixelRatio(), 0);
        // The strip's first row, seen through the menu bar at the window's right end.
        EXPECT_EQ(image.pixelColor(corner).name().toStdString(), "#fbfbfb") << width;
    }
}

TEST(DocumentWindow, Pictures)
{
    // Pictures of the window at two widths and with the source list hidden; written out when
    // KELTO_SCREENSHOTS names a folder.
    FixtureOf<FilledDocument> f;
    f.select("Orders");
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOTS");
    const struct {
        const char* name;
        QSize size;
        bool hideList;
    } shots[] = {{"window-wide", {1100, 680}, false}, {"window-narrow", {720, 480}, false}, {"window-no-list", {1000, 600}, true}};
    for (const auto& s : shots) {
        f.window->resize(s.size);
        if (s.hideList != f.doc.isSourceListHidden())
            f.doc.toggleSourceList();
        QApplication::processEvents();
        const QImage image = f.window->grab().toImage();
        EXPECT_EQ(image.size() / image.devicePixelRatio(), s.size);
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QString::fromLatin1(s.name) + ".png"));
    }
}

// A click as the window routes it: to the widget under the point.
static QWidget* clickAt(QWidget* window, const QPoint& inWindow)
{
    QWidget* target = window->childAt(inWindow);
    if (!target)
        return nullptr;
    const QPoint local = target->mapFrom(window, inWindow);
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, target->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    QApplication::processEvents();
    return target;
}

// The whole tab bar takes the mouse: a click on the first tab's close button, at the bar's left
// end, reaches the bar and closes the tab; the add-tab button beside the bar adds one.
TEST(DocumentWindow, TabBarButtonsTakeClicks)
{
    FixtureOf<FilledDocument> f;
    f.doc.addNewTab();
    QApplication::processEvents();
    KTTabView* tabs = f.doc.tabView();
    ASSERT_EQ(tabs->numberOfTabViewItems(), 2);
    TBView* bar = f.doc.tabBar2();
    TBTabItemLayer* first = nullptr;
    for (TBTabItemLayer* layer : bar->findChildren<TBTabItemLayer*>())
        if (!first || layer->frame().x() < first->frame().x())
            first = layer;
    ASSERT_TRUE(first);
    const QPoint closeButton = first->mapTo(f.window, TBTabItemLayer::closeZone(first->height()).center().toPoint());
    QWidget* target = clickAt(f.window, closeButton);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target == bar || bar->isAncestorOf(target)) << target->metaObject()->className();
    EXPECT_EQ(tabs->numberOfTabViewItems(), 1);

    auto* add = f.window->findChild<QWidget*>("addTabButton");
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isVisible());
    EXPECT_GE(add->x(), bar->geometry().right());
    clickAt(f.window, add->mapTo(f.window, add->rect().center()));
    EXPECT_EQ(tabs->numberOfTabViewItems(), 2);
}
