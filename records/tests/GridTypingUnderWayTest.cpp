// Text typed into a cell of the grid and not yet entered is an edit under way of the grid's
// document (KTEditsUnderWay): brought in, every cell editor writes its record, as leaving the
// cell does; a text its field cannot read stays in its editor, and the answer says what the field
// takes.

#include "core/data/DBCursor.h"
#include "core/data/DBRow.h"
#include "platform/KTEditsUnderWay.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditView.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "RecordsTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct Grid {
    Grid()
    {
        doc.addTable("Items", {"Name:Text", "Qty:Number", "When:Date", "Kind:Options", "Tags:List"},
                     {{}, {}, {}, {{"Options", KTList::fromStrings({"A", "B"})}}});
        doc.addRows("Items", {"Name", "Qty"}, {{"one", "1"}, {"two", "2"}});
        view = std::make_unique<DVTableEditView>("Items", doc.db.get(), nullptr);
        view->refresh();
        grid = view->tableView();
        host = view->view();
        host->resize(900, 300);
        host->show();
        QApplication::processEvents();
    }
    int column(const char* name) const { return int(view->columnNames().indexOf(name)); }
    // The editor open in the cell (a text field, or an Options cell's pop-up button).
    QWidget* editor() const
    {
        if (auto* tokens = grid->viewport()->findChild<QLineEdit*>("tokenEditor"))
            return tokens;
        return grid->indexWidget(grid->currentIndex());
    }

    RecordsDocument doc;
    std::unique_ptr<DVTableEditView> view;
    DVTableDataTableView* grid = nullptr;
    QWidget* host = nullptr;
};

}  // namespace

TEST(GridTypingUnderWay, EachCellEditorIsWrittenOrItsRefusalSaid)
{
    const struct {
        const char* what;
        const char* column;
        QString typed;        // typed into the editor (none for an Options cell: its pop-up opened, nothing chosen)
        QString stored;       // what the record holds afterwards, as the grid shows it
        QString refusal;      // the answer: what the field takes, when the text is refused
    } cases[] = {
        {"text", "Name", "uno", "uno", ""},
        {"number", "Qty", "12", "12", ""},
        {"number refused", "Qty", "lots", "1", "\u201CQty\u201D takes a number."},
        {"date", "When", "2001-01-02", "", ""},
        {"date refused", "When", "someday", "", "\u201CWhen\u201D takes a date"},
        {"options, nothing chosen", "Kind", "", "", ""},
        {"list", "Tags", "red, green", "red, green", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g;
        const int column = g.column(c.column);
        if (QString(c.column) == "Tags") {
            const QRect cell = g.grid->visualRect(g.view->index(0, column));
            QMouseEvent dbl(QEvent::MouseButtonDblClick, cell.center(), g.grid->viewport()->mapToGlobal(cell.center()),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(g.grid->viewport(), &dbl);
        } else {
            g.grid->newEditColumn(column, 0);
        }
        if (auto* field = qobject_cast<QLineEdit*>(g.editor())) {
            field->setText(c.typed);
            field->setModified(true);  // as typed
        } else if (!qobject_cast<QComboBox*>(g.editor())) {
            FAIL() << "no editor open";
        }
        ASSERT_TRUE(KTEditsUnderWay::anyWithin(g.host));

        const QStringList refused = KTEditsUnderWay::commitWithin(g.host);
        QApplication::processEvents();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(refused.isEmpty()) << refused.join(' ').toStdString();
            EXPECT_FALSE(KTEditsUnderWay::anyWithin(g.host));
            EXPECT_FALSE(g.grid->isTypingIntoCell());
            if (QString(c.column) == "When")
                EXPECT_EQ(g.view->objectValue("When", 0, true).toDateTime().date(), QDate(2001, 1, 2));
            else
                EXPECT_EQ(g.view->data(g.view->index(0, column)).toString(), c.stored);
        } else {
            ASSERT_EQ(refused.size(), 1);
            EXPECT_TRUE(refused.first().startsWith(c.refusal)) << refused.first().toStdString();
            // The text stays where it was typed, the record as it was.
            EXPECT_TRUE(g.grid->isTypingIntoCell());
            auto* field = qobject_cast<QLineEdit*>(g.editor());
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), c.typed);
            EXPECT_EQ(g.view->data(g.view->index(0, column)).toString(), c.stored);
        }
    }
}

// A text its field refuses is said even when the rows do not show its record at that moment (it
// came after they were read): never only a beep.
TEST(GridTypingUnderWay, ARefusalForARecordTheRowsDoNotShowIsSaid)
{
    Grid g;
    g.doc.addRows("Items", {"Name"}, {{"three"}});
    const DBCursorRef last = g.doc.db->executeQuery(QStringLiteral("SELECT max(id) FROM Items"));
    ASSERT_TRUE(last && last->rowCount() == 1);
    const qint64 id = last->rowAtIndex(0).stringAt(0).toLongLong();
    ASSERT_LT(g.view->rowOfRecord(id), 0);
    g.view->setObjectValueOfRecord(QStringLiteral("someday"), QStringLiteral("When"), id);
    EXPECT_TRUE(g.view->lastRefusalLine().startsWith(QStringLiteral("\u201CWhen\u201D takes a date")))
        << g.view->lastRefusalLine().toStdString();
}
