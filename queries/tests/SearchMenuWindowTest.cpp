/*
 * Drives the search pop-up of a document window with hand-made focus, key and text-edited events,
 * and checks where it lies, what it lists, what a chosen row opens and what closes it. Text goes
 * into the toolbar field, the pop-up then turns up as a child of the document window, and its list
 * and own field are reached through searchMenuView(). Most tests get a filled document and a shown
 * window from one fixture; the last reads a bundled sample document instead. Checks that depend on
 * activation, moves or painting run the event loop first, since Qt delivers those later. Two tests
 * also write pictures under /tmp.
 */
#include "platform/KTSettings.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "queries/DVFind.h"
#include "shell/window/DVSearchFieldNoSelect.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "queries/DVSearchMenuView.h"
#include "queries/DVSearchMenuWindow.h"
#include "queries/tests/SearchTestSupport.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The window is a plain pointer owned here. The document inside f must outlive it, which the
// destructor ensures.
struct WindowFixture {
    SearchDocument f;
    DVDocumentWindow* window = nullptr;
    WindowFixture()
    {
        // The tests read position and visibility straight after the call that changes them, so
        // nothing may still be moving.
        KTSettings::standard().setValue("Animations", false);
        // The names decide the hits: an "o" is in Orders, Customers and Order Entry, "cu" only in
        // Customers, and "tea" only in a cell of Orders.
        f.addTable("Orders", {"Item"}, {{"Tea"}});
        f.addTable("Customers", {"Name"}, {{"Ann"}});
        f.doc.forms().append(KTDict{{"Name", "Order Entry"}});
        window = f.doc.loadDocumentWindow();
        // No window controller runs here, so the document's set-up after loading is called by
        // hand, before the window is shown.
        f.doc.windowControllerDidLoadNib(window);
        window->resize(900, 600);
        window->show();
        // Lets the show and layout events arrive, as the tests map widget positions to the screen.
        QApplication::processEvents();
    }
    // A destructor's body runs before the members are destroyed, so the window goes while its
    // document still exists.
    ~WindowFixture() { delete window; }
    // Null when the toolbar has no such item or its view is of another class.
    DVSearchFieldNoSelect* field()
    {
        KTToolbarItem* item = window->toolbar()->itemWithIdentifier("DVST_Search");
        return item ? qobject_cast<DVSearchFieldNoSelect*>(item->view()) : nullptr;
    }
    // Null until something has opened the pop-up; a hidden one is still found.
    DVSearchMenuWindow* popUp() { return window->findChild<DVSearchMenuWindow*>(); }
    // The user typing the whole text into the toolbar field.
    void type(const QString& text)
    {
        // Setting the text of a Qt line edit does not emit textEdited, so the signal follows by
        // hand. The whole text counts as one edit: "tea" is not three keystrokes.
        field()->setText(text);
        emit field()->textEdited(text);
    }
    void focusField()
    {
        // Sent straight to the field, so the test does not depend on the desktop granting real
        // keyboard focus.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(field(), &in);
    }
};

}  // namespace

TEST(SearchMenuWindow, FirstKeystrokeOpensThePopUpOverTheField)
{
    WindowFixture w;
    ASSERT_TRUE(w.field());
    w.type("O");
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp);
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(popUp->searchMenuView()->searchField()->text(), "O");
    // On this first opening the text has moved into the pop-up's own field. A pop-up shown again
    // leaves it in the toolbar field until it closes, as the next test checks.
    EXPECT_TRUE(w.field()->text().isEmpty());
    // Its own field lies exactly over the toolbar field, right edges aligned.
    const QRect fieldOnScreen(w.field()->mapToGlobal(QPoint(0, 0)), w.field()->size());
    // The size is written out, not read from the widget; of it, only the width matters, through
    // right().
    const QRect ownField(popUp->searchMenuView()->searchField()->mapToGlobal(QPoint(0, 0)), QSize(203, 22));
    EXPECT_EQ(ownField.top(), fieldOnScreen.top());
    EXPECT_EQ(ownField.right(), fieldOnScreen.right());
    EXPECT_EQ(popUp->width(), 339);
    // "O": Orders, Customers by name (tables), Order Entry (forms).
    EXPECT_EQ(popUp->searchMenuView()->resCount(), 3);
    EXPECT_EQ(popUp->height(), 33 + 21 + 28 + 23);
    EXPECT_EQ(popUp->searchMenuView()->selectedRow(), 0);
    // The list takes the keys first; shortly after, typing goes on in the pop-up's own field.
    EXPECT_EQ(popUp->focusWidget(), popUp->searchMenuView());
    // A key typed before the hand-over still reaches the field.
    QKeyEvent r(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
    // Nothing has run the event loop since the typing, so the list still has the focus. It passes
    // the "r" on, and "O" becomes "Or".
    QApplication::sendEvent(popUp->searchMenuView(), &r);
    EXPECT_EQ(popUp->searchMenuView()->searchField()->text(), "Or");
    // The hand-over happens later from the event loop, so it is waited for.
    EXPECT_TRUE(KTTestWait::until([&] { return popUp->focusWidget() == popUp->searchMenuView()->searchField(); }));
}

TEST(SearchMenuWindow, OnePopUpIsShownAgainAndClosesWhenNoLongerActive)
{
    WindowFixture w;
    // Focus alone opens the pop-up, without any text.
    w.focusField();
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->height(), 37);  // an empty field: title strip and field only

    // Losing key status hides the pop-up but keeps the object, which the checks below rely on when
    // they compare pointers.
    popUp->resignKeyWindow();
    EXPECT_FALSE(popUp->isVisible());
    w.type("tea");
    EXPECT_EQ(w.window->findChildren<DVSearchMenuWindow*>().size(), 1);
    EXPECT_EQ(w.popUp(), popUp);
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(popUp->searchField(), w.field());
    EXPECT_EQ(popUp->searchMenuView()->searchField()->text(), "tea");
    EXPECT_EQ(w.field()->text(), "tea");  // kept until the pop-up closes
    // No object is named "tea"; it is the Item cell of the one Orders row. value(0) gives a
    // default row when the list is empty, so a failed search fails the check without reading out
    // of range.
    EXPECT_EQ(popUp->searchMenuView()->rows().value(0).name, "Orders");  // found in its rows

    // A click in the document window makes it active again, which closes the pop-up.
    QApplication::processEvents();
    // Were the pop-up not active by now, activating the document window below would prove nothing.
    ASSERT_TRUE(popUp->isActiveWindow());
    w.window->activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_TRUE(w.field()->text().isEmpty());
    EXPECT_FALSE(w.field()->hasFocus());
}

// Escape closes the pop-up, typed in its field or in its list.
TEST(SearchMenuWindow, EscapeClosesThePopUp)
{
    WindowFixture w;
    w.type("O");
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp);
    // Both casts are needed: the braced list must have one element type. The text is typed again
    // on each pass because the Escape before it closed the pop-up.
    for (QWidget* receiver : {static_cast<QWidget*>(popUp->searchMenuView()->searchField()),
                              static_cast<QWidget*>(popUp->searchMenuView())}) {
        w.type("O");
        ASSERT_TRUE(popUp->isVisible());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(receiver, &escape);
        EXPECT_FALSE(popUp->isVisible()) << receiver->metaObject()->className();
        EXPECT_TRUE(w.field()->text().isEmpty());
    }
}

TEST(SearchMenuWindow, ChoosingARowOpensItAndClosesThePopUp)
{
    WindowFixture w;
    w.type("C");
    // Goes into the toolbar field while the pop-up is already open, and must narrow the list to
    // Customers, which is then row 0.
    w.type("cu");
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp && popUp->isVisible());
    popUp->searchMenuView()->setSelectedRow(0);
    popUp->searchMenuView()->doCommandBySelector(nullptr, "insertNewline:");
    // With alsoOpen left false the document records the request and opens no tab.
    EXPECT_EQ(w.f.doc.opened, QStringList({"table:Customers"}));
    EXPECT_FALSE(popUp->isVisible());
}

// Through the document's own operations: a table opens in a tab; a query whose table is gone
// gets the document's alert, and the pop-up closes all the same.
TEST(SearchMenuWindow, ChosenObjectsOpenInTheDocument)
{
    WindowFixture w;
    w.f.doc.alsoOpen = true;
    // Added after the window was loaded, so the search has to read the document's lists as they
    // are when typing starts.
    w.f.doc.queries().append(KTDict{{"Name", "Lost orders"}, {"Table Name", "Gone"}});
    w.type("o");
    w.type("orders");
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp);
    ASSERT_EQ(popUp->searchMenuView()->rows().value(1).name, "Lost orders");
    // Tables come before queries: row 0 is the table Orders, row 1 the query Lost orders.
    popUp->searchMenuView()->setSelectedRow(0);
    popUp->searchMenuView()->chooseSelectedRow();
    EXPECT_EQ(w.f.doc.tabView()->selectedTabViewItem()->label(), "Orders");
    EXPECT_EQ(DVNSIdentifiedView::identifier(w.f.doc.tabView()->selectedTabViewItem()->view()), "Table Edit");

    w.type("orders");
    ASSERT_TRUE(popUp->isVisible());
    popUp->searchMenuView()->setSelectedRow(1);
    popUp->searchMenuView()->chooseSelectedRow();
    EXPECT_FALSE(popUp->isVisible());
    // The alert does not block: chooseSelectedRow() has returned while it is still open, so it can
    // be found as a child of the window and closed below.
    QMessageBox* alert = w.window->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Invalid Query");
    alert->close();
}

TEST(SearchMenuWindow, FollowsTheDocumentWindow)
{
    WindowFixture w;
    w.type("O");
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp);
    const QPoint before = popUp->pos();
    // Called directly with a proposed size, which comes back unchanged. The window keeps its size;
    // the pop-up moves right by the 100 added to the width.
    EXPECT_EQ(popUp->windowWillResize(w.window, w.window->size() + QSize(100, 0)), w.window->size() + QSize(100, 0));
    EXPECT_EQ(popUp->pos(), before + QPoint(100, 0));
    w.window->move(w.window->pos() + QPoint(30, 20));
    QApplication::processEvents();
    // The shift of 100 from the resize call stays, so the move by (30, 20) adds up to (130, 20).
    EXPECT_EQ(popUp->pos(), before + QPoint(130, 20));

    // Another application coming forward hides it; the document window closing closes it.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(popUp->isVisible());
    // Brought back so that closing the document window has a visible pop-up to close.
    popUp->makeKeyAndOrderFront();
    ASSERT_TRUE(popUp->isVisible());
    w.window->close();
    EXPECT_FALSE(popUp->isVisible());
}

TEST(SearchMenuWindow, BlurShowsWhatIsBehindWhenFiltersCanRun)
{
    WindowFixture w;
    w.type("O");
    DVSearchMenuWindow* popUp = w.popUp();
    ASSERT_TRUE(popUp);
    popUp->enableBlurForWindow(popUp);
    QApplication::processEvents();
    EXPECT_TRUE(popUp->blurEnabled());
    // The see-through parts of the pop-up show the blurred window under them.
    QImage picture = w.window->grab().toImage();
    {
        QPainter p(&picture);
        // The pop-up is a window of its own, so grabbing the document window leaves it out; it is
        // painted in at its place. DrawChildren alone skips its window background. The inner block
        // ends the painter before the image is read.
        popUp->render(&p, w.window->mapFromGlobal(popUp->pos()), QRegion(), QWidget::DrawChildren);
    }
    picture.save("/tmp/kelto-search-popup.png");
    const QColor under = picture.pixelColor(w.window->mapFromGlobal(popUp->pos()) + QPoint(60, 60));
    EXPECT_EQ(under.alpha(), 255);
}

TEST(SearchMenuWindow, FindTabOpensFromTheDocument)
{
    DVFind::registerWithTabs();
    WindowFixture w;
    w.f.doc.switchToFindView("or");
    KTTabViewItem* item = w.f.doc.tabView()->selectedTabViewItem();
    ASSERT_TRUE(item);
    auto* view = qobject_cast<DVIdentifiedView*>(item->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->identifier(), "Find");
    EXPECT_EQ(item->label(), "or");
    auto* find = qobject_cast<DVFind*>(view->controller());
    ASSERT_TRUE(find);
    // "or" is in Orders and Order Entry but not in Customers; tables come before forms.
    EXPECT_EQ(find->mainArrayNames(), QStringList({"Orders", "Order Entry"}));
    QApplication::processEvents();
    w.window->grab().save("/tmp/kelto-find-tab.png");
    // The maker was registered for the whole process, so an empty one replaces it for the tests
    // that follow.
    DVTabControllerFactory::registerMaker("DVFind", {});
}

// A picture of the pop-up over the sample document, for looking at.
TEST(SearchMenuWindow, PictureOverTheSampleDocument)
{
    KTSettings::standard().setValue("Animations", false);
    OpeningRecorder doc;
    QString error;
    ASSERT_TRUE(doc.readFromPath(QStringLiteral(":/Sample.kelto"), QStringLiteral("Kelto"), &error)) << error.toStdString();
    // Declared after the document, so it is destroyed first.
    std::unique_ptr<DVDocumentWindow> window(doc.loadDocumentWindow());
    doc.windowControllerDidLoadNib(window.get());
    window->resize(900, 560);
    window->show();
    QApplication::processEvents();
    auto* field = qobject_cast<DVSearchFieldNoSelect*>(window->toolbar()->itemWithIdentifier("DVST_Search")->view());
    ASSERT_TRUE(field);
    field->setText("c");
    emit field->textEdited("c");
    auto* popUp = window->findChild<DVSearchMenuWindow*>();
    ASSERT_TRUE(popUp);
    // The first letter opened the pop-up from the toolbar; the rest is typed in its own field, as
    // a user would after the focus has moved.
    popUp->searchMenuView()->searchField()->setText("co");
    emit popUp->searchMenuView()->searchField()->textEdited("co");
    popUp->enableBlurForWindow(popUp);
    QApplication::processEvents();
    // One object of each kind holds "co" in its name or contents.
    QStringList rows;
    for (const auto& row : popUp->searchMenuView()->rows())
        rows << row.kind + ":" + row.name;
    // Members has no "co" in its name, so it is a hit by contents.
    EXPECT_EQ(rows, QStringList({"Tables:Contacts", "Queries:Members", "Forms:Contact Card", "Reports:Contact List",
                                 "Scripts:Count Orders"}));
    QImage picture = window->grab().toImage();
    {
        QPainter p(&picture);
        popUp->render(&p, window->mapFromGlobal(popUp->pos()), QRegion(), QWidget::DrawChildren);
    }
    picture.save("/tmp/kelto-search-sample.png");
    popUp->doClose();
}
