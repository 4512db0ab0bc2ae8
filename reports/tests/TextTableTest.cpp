// Text tables of report formulas: rows, limits, fields, colours, and the rendered rich text.
#include "reports/tests/ReportTestSupport.h"

#include "reports/language/KTTextTable.h"

#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

namespace {

// The first table of an evaluated text: its cell texts row by row ("|" between cells) and the
// background of each cell's first row cell.
struct Rendered {
    // A header row, if the formula asks for one, is the first entry here and in the backgrounds.
    QStringList rows;
    QList<QStringList> backgrounds;
    // The plain text of the whole output, including what stands around the table.
    QString text;
};

// Evaluates the formula as a document of its own and reads the result back from the output's
// frames. Without a table the rows and backgrounds stay empty, and only the text is filled.
Rendered render(ReportFixture& f, const QString& formula)
{
    QTextDocument input;
    input.setPlainText(formula);
    DVReportParser parser(input, QString(), f.db.get());
    parser.parse();
    Rendered r;
    r.text = parser.output()->toPlainText();
    for (QTextFrame* frame : parser.output()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int row = 0; row < table->rows(); ++row) {
            QStringList cells;
            QStringList colours;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                QTextCursor c = cell.firstCursorPosition();
                // Selecting from the first to the last position inside the cell takes its whole
                // content; an empty cell gives an empty string and still keeps its place between
                // the bars.
                c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << c.selectedText();
                const QBrush brush = cell.format().background();
                // A brush without a style still reports a colour, black, so the style is checked
                // first; "-" then means no background and cannot be mistaken for "#000000".
                colours << (brush.style() == Qt::NoBrush ? QStringLiteral("-") : brush.color().name().toUpper());
            }
            r.rows << cells.join('|');
            r.backgrounds << colours;
        }
        break;
    }
    return r;
}

// One argument to limit is a row count from the top, two are a start row and a count, and three
// are ignored. The header row is not counted by the limit.
TEST(TextTable, RowsFieldsAndLimits)
{
    ReportFixture f;
    f.addTable("Five", {{"Name", "Text"}, {"Size", "Number"}});
    f.run("INSERT INTO `Five` (`Name`,`Size`) VALUES ('a',1),('b',2),('c',3),('d',4),('e',5)");
    // Side numbers count the rows shown, not those of the table: limit(2, 3) numbers b, c and d as
    // 1, 2 and 3. Columns follow the order given to showOnly, and the unknown name Nope is
    // dropped. last(2) picks rows when it comes before asTable, but after it last(1) leaves no
    // table at all.
    const struct {
        const char* formula;
        QStringList rows;
    } cases[] = {
        {"@@Five.:asTable@@", {"1|a|1", "2|b|2", "3|c|3", "4|d|4", "5|e|5"}},
        {"@@Five.:asTable.:limit(2, 3).:showOnly(Name)@@", {"b", "c", "d"}},
        {"@@Five.:asTable.:limit(2).:showOnly(Name)@@", {"a", "b"}},
        {"@@Five.:asTable.:limit(0).:showOnly(Name)@@", {"a"}},
        {"@@Five.:asTable.:limit(4, 3).:showOnly(Name)@@", {"d", "e"}},     // only the rows there are
        {"@@Five.:asTable.:limit(9, 3).:showOnly(Name)@@", {}},             // past the end: nothing
        {"@@Five.:asTable.:limit(1, 2, 3).:showOnly(Name)@@", {"a", "b", "c", "d", "e"}},
        {"@@Five.:asTable.:showOnly(Size, Nope, Name).:last(1)@@", {}},     // no such table function
        {"@@Five.:last(2).:asTable.:showOnly(Size, Nope, Name)@@", {"4|d", "5|e"}},
        {"@@Five.:asTable.:limit(2, 3).:side.:showOnly(Name)@@", {"1|b", "2|c", "3|d"}},
        {"@@Five.:asTable.:header.:showOnly(Name).:limit(1, 1)@@", {"Name", "a"}},
        {"@@Five.:asTable.:header.:side.:showOnly(Name).:limit(1, 1)@@", {"|Name", "1|a"}},
        {"@@Five.:first(0).:asTable.:header.:showOnly(Name, Size)@@", {"Name|Size"}},
        {"@@Books.:asTable.:limit(4, 1)@@", {"4|apple|||No|"}},             // empty cells, no relationship
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(f, QString::fromUtf8(c.formula)).rows, c.rows) << c.formula;

    const Rendered r = render(f, "x@@Five.:asTable.:limit(1, 1)@@y");
    EXPECT_TRUE(r.text.startsWith("x\n")) << r.text.toStdString();  // a line break before the table
    // With a start past the fifth row only a line break is left in the output.
    EXPECT_EQ(render(f, "@@Five.:asTable.:limit(9, 3)@@").text, "\n");
}

TEST(TextTable, Colours)
{
    ReportFixture f;
    f.addTable("Five", {{"Name", "Text"}});
    f.run("INSERT INTO `Five` (`Name`) VALUES ('a'),('b'),('c'),('d'),('e')");
    using L = QStringList;
    // Each inner list is one row, with the side cell first if there is one. A call without a
    // colour uses its own default, and a colour may be given with or without "#". Alternating
    // colours the second and fourth data rows; a header above does not shift this, so with one the
    // coloured entries are the third and fifth.
    const struct {
        const char* formula;
        QList<QStringList> colours;
    } cases[] = {
        {"@@Five.:asTable.:showOnly(Name).:limit(1, 2)@@", {L{"-"}, L{"-"}}},
        {"@@Five.:asTable.:showOnly(Name).:limit(1, 2).:header@@", {L{"#E8E8E8"}, L{"-"}, L{"-"}}},
        {"@@Five.:asTable.:showOnly(Name).:limit(1, 2).:data@@", {L{"#42D132"}, L{"#42D132"}}},
        {"@@Five.:asTable.:showOnly(Name).:limit(1, 2).:data(#00ff00).:side(123456)@@",
         {L{"#123456", "#00FF00"}, L{"#123456", "#00FF00"}}},
        {"@@Five.:asTable.:showOnly(Name).:limit(1, 4).:alternating@@", {L{"-"}, L{"#E6EFFF"}, L{"-"}, L{"#E6EFFF"}}},
        {"@@Five.:asTable.:showOnly(Name).:limit(1, 4).:alternating(ABCDEF).:header(zz)@@",
         {L{"#FFFFFF"}, L{"-"}, L{"#ABCDEF"}, L{"-"}, L{"#ABCDEF"}}},  // a colour that is no colour is white
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(f, QString::fromUtf8(c.formula)).backgrounds, c.colours) << c.formula;
}

}  // namespace
