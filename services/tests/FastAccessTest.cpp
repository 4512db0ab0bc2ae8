/*
 * Checks the sheet that lists a document's objects of one kind and opens the one clicked. The
 * fixture joins a document that only records what it is asked to open with a database and a shown
 * document window. Two tests put a controller on a sheet themselves and give it the mode number;
 * the last goes through the document, which takes the mode from the selected row of its window.
 * Clicks are emitted as signals of the list, so no mouse position matters.
 */
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "services/DVFastAccessController.h"
#include "services/DVFastAccessWindow.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

KTDict named(const QString& name) { return KTDict{{"Name", name}}; }

// A document with objects of every kind that records what it is asked to open.
class OpeningDocument : public MyDocument {
public:
    // The requests in the order they came, as kind and name, for example "records:Orders".
    QStringList opened;

    // Fills the inherited lists directly. Tables and forms differ in number, 3 and 2, so a row
    // count alone tells which of the two a list shows.
    OpeningDocument()
    {
        for (const char* t : {"Customers", "Orders", "Products"})
            tables_.append(named(t));
        queries_.append(named("Big orders"));
        forms_.append(named("Customer card"));
        forms_.append(named("Order entry"));
        reports_.append(named("Monthly sales"));
        scripts_.append(named("Send reminders"));
    }
    // None of these overrides calls the base class, so no view is switched. The prefix keeps the
    // two ways of opening a table apart.
    void switchToTableDesignView(const QString& name) override { opened << "design:" + name; }
    void switchToTableEditView(const QString& name) override { opened << "records:" + name; }
    void switchToQueryView(const QString& name) override { opened << "query:" + name; }
    void switchToFormDataView(const QString& name) override { opened << "form:" + name; }
    void switchToReportView(const QString& name, QObject*) override { opened << "report:" + name; }
    void switchToScriptView(const QString& name) override { opened << "script:" + name; }
};

class FastAccess : public ::testing::Test {
protected:
    // Document and database are made known to each other before the window is loaded. Animations
    // are off so that no test has to wait for one.
    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        database = std::make_unique<KTDatabase>(dir.filePath("db"));
        database->setDocument(&doc);
        doc.setDatabase(database.get());
        window = doc.loadDocumentWindow();
        doc.windowControllerDidLoadNib(window);
        window->show();
        QApplication::processEvents();
        // Whatever loading and showing the window recorded is dropped, so a test sees only what it
        // caused itself.
        doc.opened.clear();
    }
    void TearDown() override
    {
        // The override is static and would outlast the test; this runs even when a failed
        // assertion ended the test early.
        KTEnvironment::setModifiersOverride({});
        delete window;
    }
    // Clicks a row of the sheet's list as a person would: it becomes selected, then the click.
    void click(DVFastAccessController* c, int row)
    {
        QListView* list = c->tableView();
        // For a row the model does not have, index() gives an invalid index: nothing becomes
        // selected and the click carries no row. The modes with an empty list rely on this.
        const QModelIndex index = list->model()->index(row, 0);
        list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        emit list->clicked(index);
    }

    // Members are destroyed in reverse order: the database goes before the document it was given,
    // and the temporary folder with its files goes last.
    QTemporaryDir dir;
    OpeningDocument doc;
    std::unique_ptr<KTDatabase> database;
    DVDocumentWindow* window = nullptr;
};

TEST_F(FastAccess, ListsTheKindOfTheModeRowAndOpensTheClickedObjectAtOnce)
{
    // Modes 1 to 5 stand for tables, queries, forms, reports and scripts; 0, -1 and 6 lie outside
    // and must give an empty list. With Alt held a table opens in design view instead of showing
    // its records.
    struct Case {
        int mode;
        Qt::KeyboardModifiers modifiers;
        QStringList listed;
        int row;
        QString opens;
    } cases[] = {
        {1, Qt::NoModifier, {"Customers", "Orders", "Products"}, 1, "records:Orders"},
        {1, Qt::AltModifier, {"Customers", "Orders", "Products"}, 2, "design:Products"},
        {2, Qt::NoModifier, {"Big orders"}, 0, "query:Big orders"},
        {3, Qt::NoModifier, {"Customer card", "Order entry"}, 1, "form:Order entry"},
        {4, Qt::NoModifier, {"Monthly sales"}, 0, "report:Monthly sales"},
        {5, Qt::NoModifier, {"Send reminders"}, 0, "script:Send reminders"},
        {0, Qt::NoModifier, {}, 0, ""},
        {-1, Qt::NoModifier, {}, 0, ""},
        {6, Qt::NoModifier, {}, 0, ""},
    };
    DVFastAccessWindow sheet(window);
    for (const Case& c : cases) {
        doc.opened.clear();
        KTEnvironment::setModifiersOverride([&c] { return c.modifiers; });
        // All cases use the same sheet, so each controller has to show its own list even though
        // earlier ones were put there before it.
        auto* controller = new DVFastAccessController(&sheet, &doc, c.mode);
        QStringList listed;
        for (int r = 0; r < controller->tableView()->model()->rowCount(); ++r)
            listed << controller->tableView()->model()->index(r, 0).data().toString();
        EXPECT_EQ(listed, c.listed) << c.mode;
        click(controller, c.row);
        EXPECT_EQ(doc.opened, c.opens.isEmpty() ? QStringList() : QStringList{c.opens}) << c.mode;
        // The sheet stays up after an object has been opened.
        EXPECT_TRUE(sheet.isVisible()) << c.mode;
    }
}

TEST_F(FastAccess, ClickWithoutASelectedRowOpensNothing)
{
    DVFastAccessWindow sheet(window);
    auto* controller = new DVFastAccessController(&sheet, &doc, 1);
    // Both ways to open an object are tried without a selection: the direct call and a click with
    // an invalid index.
    controller->editRow();
    emit controller->tableView()->clicked(QModelIndex());
    EXPECT_TRUE(doc.opened.isEmpty());
}

TEST_F(FastAccess, TheDocumentOpensItOnItsWindowForTheSelectedModeRow)
{
    // Row 3 is the forms, so the list checked below must have 2 rows.
    window->selectModeRow(3);
    doc.openFastObjectAccessWindow();
    DVFastAccessWindow* sheet = doc.fastAccessWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Qt keeps a window's opacity in steps of 1/255, so 0.85 does not come back exactly.
    EXPECT_NEAR(sheet->windowOpacity(), 0.85, 0.01);
    auto* list = sheet->findChild<QListView*>("tableView");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 2);

    // Asked again, the same window shows a fresh list of the kind now selected.
    window->selectModeRow(1);
    doc.openFastObjectAccessWindow();
    // Objects given to deleteLater() go only when their deferred delete event is handled; without
    // this a replaced list could still be found and the count below would be 2.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(doc.fastAccessWindow(), sheet);
    EXPECT_EQ(sheet->findChildren<QListView*>("tableView").count(), 1);
    EXPECT_EQ(sheet->findChild<QListView*>("tableView")->model()->rowCount(), 3);

    // The sheet is a window of its own and is not part of what the document window renders. It is
    // painted over the picture at its place relative to that window and with its opacity.
    QImage shot(window->size(), QImage::Format_ARGB32_Premultiplied);
    window->render(&shot);
    QPainter painter(&shot);
    painter.setOpacity(sheet->windowOpacity());
    sheet->render(&painter, sheet->pos() - window->pos(), QRegion(), QWidget::DrawChildren);
    painter.end();
    EXPECT_TRUE(shot.save("/tmp/kelto-fastaccess.png"));
}

}  // namespace
