// The Insert Text Table sheet: the formula its controls write, its field list, its refusal of
// a table that is not there, and its preview.
#include "reports/tests/ReportTestSupport.h"

#include "reports/editor/DVReportTextTableWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QApplication>
#include <QKeyEvent>

namespace {

// Each case starts from the same choice, changes a part of it and compares the whole formula, so
// an unwanted extra call fails as surely as a missing one.
TEST(TextTableSheet, FormulaFromChoices)
{
    using C = DVReportTextTableWindow::Choice;
    // These colours are the ones the formula leaves unsaid: a header in E1E1E1 gives a bare
    // ".:header", one in 1234AB gives ".:header(1234AB)". With all three fields switched on, no
    // ".:showOnly" is written either.
    auto base = [] {
        C c;
        c.table = "Books";
        c.fields = {"id", "Title", "Price"};
        c.switches = {true, true, true};
        c.headerBackground = c.sideBackground = QColor(0xE1, 0xE1, 0xE1);
        c.dataBackground = Qt::white;
        c.alternatingBackground = QColor(0xED, 0xF4, 0xFF);
        return c;
    };
    // A limit is written only if it is switched on and the start row is not 0. Switching every
    // field off gives the same formula as switching every field on. The last case fixes the order
    // of the calls: limit, showOnly, header, side, alternating.
    const struct {
        std::function<void(C&)> change;
        const char* formula;
    } cases[] = {
        {[](C&) {}, "@@Books.:asTable@@"},
        {[](C& c) { c.limit = true, c.startRow = 2, c.numberOfRows = 3; }, "@@Books.:asTable.:limit(2, 3)@@"},
        {[](C& c) { c.limit = true, c.startRow = 0, c.numberOfRows = 3; }, "@@Books.:asTable@@"},
        {[](C& c) { c.limit = false, c.startRow = 2, c.numberOfRows = 3; }, "@@Books.:asTable@@"},
        {[](C& c) { c.switches = {false, true, true}; }, "@@Books.:asTable.:showOnly(Title, Price)@@"},
        {[](C& c) { c.switches = {false, false, false}; }, "@@Books.:asTable@@"},
        {[](C& c) { c.header = true; }, "@@Books.:asTable.:header@@"},
        {[](C& c) { c.header = true, c.headerBackground = QColor(0x12, 0x34, 0xAB); }, "@@Books.:asTable.:header(1234AB)@@"},
        {[](C& c) { c.side = true; }, "@@Books.:asTable.:side@@"},
        {[](C& c) { c.dataBackground = QColor(0x42, 0xD1, 0x32); }, "@@Books.:asTable.:data(42D132)@@"},
        {[](C& c) { c.alternating = true; }, "@@Books.:asTable.:alternating@@"},
        {[](C& c) { c.alternating = true, c.alternatingBackground = Qt::black; }, "@@Books.:asTable.:alternating(000000)@@"},
        {[](C& c) { c.header = c.side = c.alternating = true, c.limit = true, c.startRow = 1, c.numberOfRows = 2,
                    c.switches = {true, false, true}; },
         "@@Books.:asTable.:limit(1, 2).:showOnly(id, Price).:header.:side.:alternating@@"},
    };
    for (const auto& t : cases) {
        // A fresh choice for each case keeps one case's changes out of the next.
        C c = base();
        t.change(c);
        EXPECT_EQ(DVReportTextTableWindow::formulaForChoice(c), QString::fromUtf8(t.formula)) << t.formula;
    }
}

TEST(TextTableSheet, FieldsRefusalAndInsertion)
{
    ReportFixture f;
    DVReportTextTableWindow sheet(f.db.get());
    QStringList inserted;
    // The inserter stands in for an editor: each formula the sheet hands over is added to the
    // list, so a refusal shows as an empty list and a second insertion as an extra entry.
    sheet.setInserter([&inserted](const QString& formula) { inserted << formula; });
    sheet.showSheet();

    sheet.contentSource()->setText("Nope");
    EXPECT_EQ(sheet.columnsTableView()->count(), 0);
    sheet.okButton();  // not a table: the sheet stays
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(inserted.isEmpty());

    sheet.contentSource()->setText("Books");
    // Books has "id" and six added fields; leaving out Author, the relationship, makes six. A
    // wrong count stops the test here, before item(1) is dereferenced.
    ASSERT_EQ(sheet.columnsTableView()->count(), 6);  // without the relationship field
    EXPECT_EQ(sheet.columnsTableView()->item(1)->text(), "Title");
    // Naming the table fills in its row count, four in the fixture, though the field stays
    // disabled until the limit is ticked.
    EXPECT_EQ(sheet.limitToNumRows()->text(), "4");
    EXPECT_FALSE(sheet.limitToNumRows()->isEnabled());
    sheet.limitToButton()->setChecked(true);
    EXPECT_TRUE(sheet.limitToNumRows()->isEnabled());
    // One field off out of six makes the formula name the remaining five.
    sheet.columnsTableView()->item(0)->setCheckState(Qt::Unchecked);
    sheet.sectionButton(DVReportTextTableWindow::Header)->setChecked(true);
    sheet.okButton();
    EXPECT_FALSE(sheet.isVisible());
    // The start row was never touched, so the 1 in "limit(1, 4)" is the sheet's own. The single
    // entry also shows that the earlier refusal inserted nothing.
    EXPECT_EQ(inserted, QStringList{"@@Books.:asTable.:limit(1, 4).:showOnly(Title, Price, Published, InStock, Cover).:header@@"});
    // The formula the sheet wrote evaluates to a table.
    EXPECT_NE(f.evaluate(inserted.first()), inserted.first());
}

// The start row takes no minus sign, and a start past the table's last row asks for one row:
// the sheet never writes a count below one.
TEST(TextTableSheet, AStartRowPastTheLastRowNeverWritesACountBelowOne)
{
    ReportFixture f;
    DVReportTextTableWindow sheet(f.db.get());
    QStringList inserted;
    sheet.setInserter([&inserted](const QString& formula) { inserted << formula; });
    sheet.showSheet();
    sheet.limitToButton()->setChecked(true);
    // Typed as keys, so the field's own check of what it takes is met.
    auto type = [](QLineEdit* field, const QString& text) {
        // One event is sent per character, with key code 0, so only the event's text says what was
        // typed. sendEvent returns after delivery, so the field can be read right away.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    };
    // With everything selected, the first accepted digit replaces the old text. The minus is
    // dropped and the two nines remain.
    sheet.limitToStartRow()->selectAll();
    type(sheet.limitToStartRow(), "-99");
    EXPECT_EQ(sheet.limitToStartRow()->text(), "99");
    // The name matches a table only at its last letter, after the start row is already 99.
    // Counting from row 99 to row 4 would give 4 - 99 + 1 = -94, and the field shows 1 instead.
    type(sheet.contentSource(), "Books");
    EXPECT_EQ(sheet.limitToNumRows()->text(), "1");
    sheet.okButton();
    EXPECT_EQ(inserted, QStringList{"@@Books.:asTable.:limit(99, 1)@@"});
}

// No table is named and the sheet is never shown, so the preview has to build its table from
// placeholder text and follow the section and colour controls by itself.
TEST(TextTableSheet, PreviewFollowsTheChoices)
{
    ReportFixture f;
    DVReportTextTableWindow sheet(f.db.get());
    sheet.sectionButton(DVReportTextTableWindow::Header)->setChecked(true);
    sheet.setWellColor(DVReportTextTableWindow::Header, false, QColor(0x11, 0x22, 0x33));
    QTextTable* table = nullptr;
    // Keeps the first child frame that is a table; later ones leave it unchanged.
    for (QTextFrame* frame : sheet.previewTV()->document()->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(frame);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 7);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(table->cellAt(1, 0).format().background().color(), QColor(Qt::white));
    // Words are counted from 0 along the rows, header row included: row 1, column 1 of three
    // columns is 1 * 3 + 1 = 4.
    QTextCursor c = table->cellAt(1, 1).firstCursorPosition();
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.selectedText(), "amet,");  // word 4 of the placeholder text
}

}  // namespace
