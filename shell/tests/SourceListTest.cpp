/*
 * Runs the source list against a fake document and a fake info controller that keep everything in
 * memory and write down each report they get. The document supplies headings and, by key, the
 * record lists under them; the list shows these as numbered rows, counting headings and records
 * from the top. Clicks go back to the document, the buttons in the right-hand strip go to the info
 * controller, and drops reorder the document's own lists. Cells are also drawn straight onto an
 * image, and the rectangles they last used are read back. Most row numbers in the checks depend on
 * the records the fixture puts in.
 */
#include "shell/tests/ShellTestSupport.h"

#include "platform/KTImage.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/sourcelist/KTNewSourceListButtonCell.h"
#include "shell/sourcelist/KTNewSourceListCell.h"
#include "shell/sourcelist/KTNewSourceListRootGroup.h"
#include "shell/sourcelist/KTSourceListDocument.h"
#include "shell/sourcelist/KTSourceListInfoController.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// KTDict is a handle to a shared record: the tests change a table through dictAt(0).set and see
// the change in the list.
KTDict record(const QString& name)
{
    KTDict d = KTDict::make();
    d.set("Name", name);
    return d;
}

// Plays two parts, the source of the rows and the receiver of clicks. It is a QObject too, which
// lets the drag test pass it as a drag source that is not a source list.
class FakeDocument : public QObject, public KTSourceListDocument, public KTSourceListClickReceiver {
public:
    // Made as empty lists, not null ones, so headings such as Reports have a real list with
    // nothing in it.
    KTList tables = KTList::make(), queries = KTList::make(), forms = KTList::make(), reports = KTList::make(),
           scripts = KTList::make();
    // Holds the headings by pointer because their addresses are given out. The vector may move its
    // elements while it grows, but the headings stay where they are.
    std::vector<std::unique_ptr<KTNewSourceListRootGroup>> headings;
    QStringList reports_;
    bool changed = false;

    FakeDocument()
    {
        // The order here is the order on screen. Each key must match one that
        // sourceListArrayForKey answers, or its heading would find no records. Queries is the one
        // heading without an add button.
        const struct {
            const char *name, *key, *button;
            bool add;
        } table[] = {{"Tables", "source_tables", "New Table", true},   {"Queries", "source_queries", "New Query", false},
                     {"Forms", "source_forms", "New Form", true},      {"Reports", "source_reports", "New Report", true},
                     {"Scripts", "source_scripts", "New Script", true}};
        for (const auto& h : table) {
            auto g = std::make_unique<KTNewSourceListRootGroup>();
            g->setName(h.name);
            g->setRootGroupKey(h.key);
            g->buttonDict().set(KTNewSourceList_Type, h.button);
            g->setHasAddButton(h.add);
            g->setDocument(this);
            headings.push_back(std::move(g));
        }
    }
    // Lends plain pointers; the headings still belong to the document and must not be deleted by
    // the receiver.
    QList<KTNewSourceListRootGroup*> sourceListRootGroups() override
    {
        QList<KTNewSourceListRootGroup*> list;
        for (auto& h : headings)
            list << h.get();
        return list;
    }
    // The answered flag tells an unknown key from a known one whose list is empty. The returned
    // KTList shares its contents with the member, which is why a drop in the list shows up in
    // doc.tables.
    KTList sourceListArrayForKey(const QString& key, bool* answered) override
    {
        *answered = true;
        if (key == "source_tables") return tables;
        if (key == "source_queries") return queries;
        if (key == "source_forms") return forms;
        if (key == "source_reports") return reports;
        if (key == "source_scripts") return scripts;
        *answered = false;
        return KTList();
    }
    KTList sourceListArrayForItemTypeName(const QString&) override { return KTList(); }
    void setChanged(bool c) override { changed = c; }
    // Row and type are put into one string so a test can compare a whole series of reports, order
    // included. With no type the text ends in a space, as in "click -1 ".
    void outlineDidSelectRow(int row, const QString& type) override { reports_ << QString("click %1 %2").arg(row).arg(type); }
    void outlineDidDoubleClickOnRow(int row, const QString& type) override { reports_ << QString("double %1 %2").arg(row).arg(type); }
};

class FakeInfo : public QObject, public KTSourceListInfoController {
public:
    QStringList calls;
    KTDict shown;
    void switchToMenu() override { calls << "switchToMenu"; }
    void showForView(QWidget*, const QRectF&, const KTDict& r, const QString& type) override
    {
        calls << "show " + type;
        // Keeps the record it was handed, so a test can check that it is the document's own and
        // not an equal copy.
        shown = r;
    }
    // Records the heading's name as the heading itself returns it, which turns out to be in upper
    // case although it was set as "Forms".
    void addButton(KTNewSourceListRootGroup* heading, QWidget*) override { calls << "add " + heading->name(); }
};

// The list is declared last and so destroyed first, while the document and info controller it
// points to still exist.
struct Fixture {
    FakeDocument doc;
    FakeInfo info;
    KTNewSourceList list;
    Fixture()
    {
        for (const char* n : {"Customers", "Orders", "Products"})
            doc.tables.append(record(n));
        doc.queries.append(record("Big orders"));
        doc.forms.append(record("Customer card"));
        list.setDocument(&doc);
        list.setInfoController(&info);
        list.resize(220, 400);
        // The order counts: the document is filled and attached first, then the rows are loaded,
        // and then the headings are expanded, as expanding has no effect on rows that are not
        // there yet.
        list.reloadData();
        list.expandAll();
        list.show();
    }
    // Moves carry no button of their own, as in Qt, while the buttons held default to the left
    // one. Plain hovering and releases must therefore pass NoButton, or they would look like a
    // drag or a press still held.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent e(type, at, list.viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &e);
    }
    QPoint rowCentre(int row) { return list.rectOfRow(row).center(); }
    // Aims at the middle of the row's button. In a cell 200 wide the button spans 185 to 199, so
    // its centre is at 192, which is 8 points from the right edge.
    QPoint rowStrip(int row) { return QPoint(list.viewport()->width() - 8, list.rectOfRow(row).center().y()); }
};

}  // namespace

TEST(KTNewSourceList, ShowsTheDocumentsLiveListsUnderUpperCaseHeadings)
{
    Fixture f;
    // TABLES, 3 tables, QUERIES, 1 query, FORMS, 1 form, REPORTS, SCRIPTS (empty headings stay).
    ASSERT_EQ(f.list.numberOfRows(), 10);
    // A record's type is the plain name of its heading, such as Tables, while the heading itself
    // is displayed as TABLES. Code that compares types has to use the former.
    const struct {
        int row;
        const char* shown;
        const char* type;
        bool big;
    } rows[] = {{0, "TABLES", "Tables", true},        {1, "Customers", "Tables", false}, {3, "Products", "Tables", false},
                {4, "QUERIES", "Queries", true},      {5, "Big orders", "Queries", false}, {7, "Customer card", "Forms", false},
                {9, "SCRIPTS", "Scripts", true}};
    for (const auto& r : rows) {
        const QModelIndex index = f.list.itemAtRow(r.row);
        EXPECT_EQ(index.data().toString(), r.shown) << r.row;
        EXPECT_EQ(f.list.typeOfRow(r.row), r.type) << r.row;
        EXPECT_EQ(f.list.rowIndexIsBig(r.row), r.big) << r.row;
    }
    // A row that does not exist gives a null string, not merely an empty one.
    EXPECT_TRUE(f.list.typeOfRow(42).isNull());

    // The rows are the records themselves: a rename shows at once, a new record after a reload.
    f.doc.tables.dictAt(0).set("Name", "Clients");
    EXPECT_EQ(f.list.itemAtRow(1).data().toString(), "Clients");
    KTDict nameless = KTDict::make();
    f.doc.tables.append(nameless);
    f.list.reloadData();
    EXPECT_EQ(f.list.numberOfRows(), 11);
    // The nameless record comes after the three tables, at row 4, and shows as empty text instead
    // of being left out.
    EXPECT_EQ(f.list.itemAtRow(4).data().toString(), "");
    EXPECT_TRUE(f.list.isItemExpanded(f.list.itemAtRow(0)));  // a reload keeps headings open

    // Headings cannot be selected; records can.
    f.list.selectRow(0);
    // The request is refused and nothing is selected, rather than the next record being taken
    // instead.
    EXPECT_EQ(f.list.selectedRow(), -1);
    f.list.selectRow(2);
    EXPECT_EQ(f.list.selectedRow(), 2);

    // A pattern opens or closes the first heading it matches, and only that one.
    f.list.setRootWithPattern("quer*", false);
    EXPECT_FALSE(f.list.isItemExpanded(f.list.listModel()->index(1, 0)));
    EXPECT_TRUE(f.list.isItemExpanded(f.list.listModel()->index(2, 0)));
    // The star fits all headings, yet just TABLES, the first, is closed.
    f.list.setRootWithPattern("*", false);
    EXPECT_FALSE(f.list.isItemExpanded(f.list.listModel()->index(0, 0)));
    EXPECT_TRUE(f.list.isItemExpanded(f.list.listModel()->index(2, 0)));
    // Matches no heading and must do no harm. expandAll then reopens the two that were closed
    // above.
    f.list.setRootWithPattern("nothing*", true);
    f.list.expandAll();
    EXPECT_TRUE(f.list.isItemExpanded(f.list.listModel()->index(0, 0)));
}

TEST(KTNewSourceList, ClicksAndHoverButtons)
{
    Fixture f;
    // A click on a table reports its row and kind; a double click on a heading too.
    f.mouse(QEvent::MouseButtonPress, f.rowCentre(2));
    f.mouse(QEvent::MouseButtonRelease, f.rowCentre(2), Qt::NoButton);
    EXPECT_EQ(f.list.selectedRow(), 2);
    // The double click is sent on its own, without the press and release that come before it on a
    // real desktop, so the heading produces a single report.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, f.rowCentre(0), f.list.viewport()->mapToGlobal(f.rowCentre(0)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.list.viewport(), &dbl);
    // Empty space below the last row: row -1, no kind.
    const QPoint below(20, f.list.rectOfRow(9).bottom() + 40);
    f.mouse(QEvent::MouseButtonPress, below);
    f.mouse(QEvent::MouseButtonRelease, below, Qt::NoButton);
    // The double click on the TABLES heading gives the type Tables and row 0, so the receiver
    // can't tell a heading from a record by type alone.
    EXPECT_EQ(f.doc.reports_, QStringList({"click 2 Tables", "double 0 Tables", "click -1 "}));
    f.doc.reports_.clear();

    // Hover states: row under the pointer 1, in the strip -1, pressed 2; the selected row 1.
    KTNewSourceListCell cell;
    // Asks the list to set up a cell just as it would for painting. One cell serves for all rows,
    // so prepareCell has to overwrite whatever the last row left in it.
    auto stateOf = [&](int row) {
        f.list.prepareCell(cell, f.list.itemAtRow(row));
        return cell.actionButtonState();
    };
    // Row 5 is the query Big orders. It is selected so that a selected row and a hovered row can
    // be told apart below.
    f.list.selectRow(5);
    f.mouse(QEvent::MouseMove, f.rowCentre(1), Qt::NoButton);
    EXPECT_EQ(f.list.mouseOverRow(), 1);
    EXPECT_EQ(stateOf(1), 1);
    EXPECT_EQ(stateOf(5), 1);
    // Row 3 is neither under the pointer nor selected and has no button at all.
    EXPECT_EQ(stateOf(3), 0);
    f.mouse(QEvent::MouseMove, f.rowStrip(1), Qt::NoButton);
    EXPECT_EQ(stateOf(1), -1);

    // Pressing in the strip neither selects nor reports; releasing there shows the popover.
    f.mouse(QEvent::MouseButtonPress, f.rowStrip(1));
    EXPECT_EQ(f.list.mouseDownRow(), 1);
    EXPECT_EQ(stateOf(1), 2);
    // The button takes the press for itself, so the selection stays on row 5.
    EXPECT_EQ(f.list.selectedRow(), 5);
    // Dragging out of the strip and back in before releasing still sends the button.
    f.mouse(QEvent::MouseMove, f.rowCentre(1), Qt::LeftButton);
    // While the press is held, leaving the strip turns the state from 2 to -1, not to the 1 of
    // plain hovering over the same place.
    EXPECT_EQ(stateOf(1), -1);
    f.mouse(QEvent::MouseMove, f.rowStrip(1), Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, f.rowStrip(1), Qt::NoButton);
    // The controller is switched to its menu before it is shown. The type passed is the heading's
    // upper-case name, unlike the one in click reports.
    EXPECT_EQ(f.info.calls, QStringList({"switchToMenu", "show TABLES"}));
    // Row 1 is the first record under the heading at row 0, hence index 0 in the document's list.
    // The popover must get the record itself so that edits reach the document.
    EXPECT_TRUE(f.info.shown.isSame(f.doc.tables.dictAt(0)));
    EXPECT_TRUE(f.doc.reports_.isEmpty());

    // Released outside the strip: nothing. A heading's button asks to add an object.
    f.mouse(QEvent::MouseMove, f.rowStrip(3), Qt::NoButton);
    f.mouse(QEvent::MouseButtonPress, f.rowStrip(3));
    f.mouse(QEvent::MouseButtonRelease, f.rowCentre(3), Qt::NoButton);
    // Row 6 is FORMS: TABLES and its three records take rows 0 to 3, QUERIES and its one record
    // rows 4 and 5. Its button leads to addButton alone, without switchToMenu.
    f.mouse(QEvent::MouseMove, f.rowStrip(6), Qt::NoButton);
    f.mouse(QEvent::MouseButtonPress, f.rowStrip(6));
    f.mouse(QEvent::MouseButtonRelease, f.rowStrip(6), Qt::NoButton);
    EXPECT_EQ(f.info.calls, QStringList({"switchToMenu", "show TABLES", "add FORMS"}));
}

TEST(KTNewSourceList, DragPayloadAndSameHeadingRule)
{
    Fixture f;
    // It never gets a document. What counts for a drop is that the source is a source list, while
    // the names are looked up in the receiving one.
    KTNewSourceList other;  // another window's list
    const QModelIndex tables = f.list.listModel()->index(0, 0);
    const QModelIndex queries = f.list.listModel()->index(1, 0);

    EXPECT_EQ(f.list.writeItems({tables}), nullptr);  // a heading cannot be dragged
    // The caller owns the returned data, and a null result means the rows cannot be dragged.
    std::unique_ptr<QMimeData> data(f.list.writeItems({f.list.itemAtRow(3)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList({"dragdrop.net.quarnel.kelto.sourcelist.reorder"}));
    // The payload is an XML property list that names the record and its heading but carries no
    // pointer, so it can be read by another window's list.
    EXPECT_TRUE(data->data(KTNewSourceList_ReorderType).startsWith("<?xml"));
    const KTDict payload = KTNewSourceList::payloadFromMimeData(data.get());
    EXPECT_EQ(payload.string("Type"), "TABLES");
    EXPECT_EQ(payload.string("Name"), "Products");

    // The child is the gap between records that the drop points to, with -1 meaning the row
    // itself. TABLES has three records, so gap 4 is past its end. The source decides too: a list
    // of this program is needed, and a null source stands for a drag from elsewhere.
    const struct {
        const char* what;
        QModelIndex item;
        int child;
        const QObject* source;
        Qt::DropAction answer;
    } drops[] = {
        {"between two tables", tables, 1, &f.list, Qt::MoveAction},
        {"onto a row", tables, -1, &f.list, Qt::IgnoreAction},
        {"at the top level", QModelIndex(), 1, &f.list, Qt::IgnoreAction},
        {"under another heading", queries, 0, &f.list, Qt::IgnoreAction},
        {"past the end of the heading", tables, 4, &f.list, Qt::IgnoreAction},
        // Another document window's list: this document's row of the same name moves.
        {"from another window's list", tables, 1, &other, Qt::MoveAction},
        {"from outside the program", tables, 1, nullptr, Qt::IgnoreAction},
        {"from a view that is no source list", tables, 1, &f.doc, Qt::IgnoreAction},
    };
    for (const auto& d : drops)
        EXPECT_EQ(f.list.validateDrop(data.get(), d.item, d.child, d.source), d.answer) << d.what;
    // A name this document does not have is refused while the pointer moves.
    QMimeData stranger;
    // Written by hand in the form writeItems produces, with a valid heading, so that the unknown
    // name is the one thing that can cause the refusal.
    stranger.setData(KTNewSourceList_ReorderType, QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Type</key><string>TABLES</string>"
        "<key>Name</key><string>Nobody</string></dict></plist>"));
    EXPECT_EQ(f.list.validateDrop(&stranger, tables, 1, &other), Qt::IgnoreAction);

    // Products to the top: the document's own list is reordered and marked changed.
    ASSERT_TRUE(f.list.acceptDrop(data.get(), tables, 0));
    EXPECT_EQ(f.doc.tables.dictAt(0).string("Name"), "Products");
    EXPECT_EQ(f.doc.tables.dictAt(1).string("Name"), "Customers");
    EXPECT_TRUE(f.doc.changed);
    // The view shows the new order straight away; the test does not call reloadData after the
    // drop.
    EXPECT_EQ(f.list.itemAtRow(1).data().toString(), "Products");

    // With two tables of one name the first in list order moves; an unknown name is refused.
    f.doc.tables.append(record("Customers"));
    // The list is now Products, Customers, Orders, Customers. The handle to the record at place 1
    // is kept because the name can't tell the two apart.
    const KTDict first = f.doc.tables.dictAt(1);
    QMimeData same;
    same.setData(KTNewSourceList_ReorderType, QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Type</key><string>TABLES</string>"
        "<key>Name</key><string>Customers</string></dict></plist>"));
    // The record at place 1 goes into gap 4 of a list of four. Taking it out moves the later ones
    // up by one, so it ends at place 3, the last.
    ASSERT_TRUE(f.list.acceptDrop(&same, tables, 4));
    EXPECT_TRUE(f.doc.tables.dictAt(3).isSame(first));  // a gap past the end: the last place
    QMimeData unknown;
    unknown.setData(KTNewSourceList_ReorderType, QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Type</key><string>TABLES</string>"
        "<key>Name</key><string>Nobody</string></dict></plist>"));
    // acceptDrop looks the name up itself and does not count on an earlier validateDrop, so it has
    // to report failure on its own.
    EXPECT_FALSE(f.list.acceptDrop(&unknown, tables, 0));
    QMimeData empty;
    // Data without the reorder type has no payload to read and is refused as well.
    EXPECT_FALSE(f.list.acceptDrop(&empty, tables, 0));

    // The drag image of one row: a pill 24 points high.
    QPoint offset(0, 0);
    const QPixmap pill = f.list.dragImageForRows({1}, &offset);
    // A pixmap's height is in pixels, so it is divided by the screen's scale: 48 pixels at a scale
    // of 2 are 24 points.
    EXPECT_EQ(qRound(pill.height() / pill.devicePixelRatio()), 24);
    // The offset is an output too: it went in as 0 and comes back as 5.
    EXPECT_EQ(offset.y(), 5);
}

TEST(KTNewSourceListCell, LabelsButtonsAndTextWidths)
{
    // No colour at all comes back for a name that is not a label. That differs from "clear", which
    // is a label with a fully transparent colour and still takes up room in the row.
    EXPECT_FALSE(KTNewSourceListCell::baseColorForLabel("n/a"));
    EXPECT_FALSE(KTNewSourceListCell::baseColorForLabel("Purple"));  // names compare exactly
    EXPECT_EQ(KTNewSourceListCell::baseColorForLabel("clear")->alphaF(), 0);
    // Names are compared because they round both colours to 8 bits per channel in the same way.
    EXPECT_EQ(KTNewSourceListCell::baseColorForLabel("purple")->name(), QColor::fromRgbF(0.80, 0.63, 0.87).name());

    // State 1 gives Normal, -1 gives Hover and 2 gives Clicked. Inactive is added to the clicked
    // images when the window is not the main one; the fourth case shows that a normal button keeps
    // its plain name there.
    const struct {
        bool add, main, highlighted;
        int state;
        const char* name;
    } images[] = {
        {true, true, false, 1, "KTNewSourceList_AddButton_Normal"},
        {false, true, true, -1, "KTNewSourceList_ActionButton_Highlighted_Hover"},
        {false, false, false, 2, "KTNewSourceList_ActionButton_Clicked_Inactive"},
        {true, false, true, 1, "KTNewSourceList_AddButton_Highlighted_Normal"},
        {true, false, true, 2, "KTNewSourceList_AddButton_Highlighted_Clicked_Inactive"},
    };
    for (const auto& i : images)
        EXPECT_EQ(KTNewSourceListCell::buttonImageName(i.add, i.main, i.highlighted, i.state), i.name);

    QImage canvas(300, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    KTNewSourceListCell cell;
    cell.setStringValue("Customers");
    cell.setLabel("purple");
    cell.setImage(KTImage::named("Tables small"));
    cell.drawWithFrame(p, QRectF(0, 0, 200, 20), nullptr);
    // The text starts at 28, after label and image, and ends at 28 + 169 = 197, leaving 3 points
    // at the right.
    EXPECT_EQ(cell.lastTextRect(), QRectF(28, 0, 200 - 31, 20));
    EXPECT_TRUE(cell.lastButtonRect().isNull());
    // The label's pill is 1 point shorter than the row at top and bottom, so pills in neighbouring
    // rows do not touch.
    EXPECT_EQ(cell.lastPillRect(), QRectF(0, 1, 200, 18));
    cell.setActionButtonState(1);
    cell.drawWithFrame(p, QRectF(0, 0, 200, 20), nullptr);
    // The button of 14 points is centred in the height, (20 - 14) / 2 = 3, and ends 1 point before
    // the right edge, 185 + 14 = 199.
    EXPECT_EQ(cell.lastButtonRect(), QRectF(185, 3, 14, 14));
    // A visible button costs the text another 18 points: 200 - 31 - 18 = 151.
    EXPECT_EQ(cell.lastTextRect().width(), 200 - 31 - 18);
    // A heading without an add button still gives up the button's room while hovered.
    cell.setLabel("n/a");
    cell.setHasAddButton(false);
    cell.drawWithFrame(p, QRectF(0, 0, 200, 20), nullptr);
    EXPECT_TRUE(cell.lastButtonRect().isNull());
    // Without a label the text gives up 3 points instead of 31. The 18 for the button still go
    // although none is drawn, which leaves 179.
    EXPECT_EQ(cell.lastTextRect().width(), 200 - 3 - 18);
    // Too narrow for any text.
    cell.setLabel("clear");
    cell.setActionButtonState(0);
    // A clear label still costs 31 points, so a frame of 31 leaves nothing. With "n/a" there would
    // have been 28 left.
    cell.drawWithFrame(p, QRectF(0, 0, 31, 20), nullptr);
    EXPECT_TRUE(cell.lastTextRect().isNull());

    // The inline new-object pill shrinks its title to the room it has, and draws nothing
    // below 7 points.
    KTNewSourceListButtonCell button("New Table");
    // With plenty of room this gives the title's full width, which the narrower frames below cut
    // down.
    button.drawWithFrame(p, QRectF(0, 0, 200, 20), nullptr);
    const double full = button.lastTitleWidth();
    EXPECT_GT(full, 7);
    // Point sizes, not pixels, because the frames are given in points and the images may be stored
    // at a higher resolution.
    const QSize l = KTImage::pointSize(KTImage::named("NewBar_Normal"));
    const QSize e = KTImage::pointSize(KTImage::named("NewBarEnd_Normal"));
    // The gap between the two end images is 14, yet the title gets 20, so it may run 6 points over
    // them.
    button.drawWithFrame(p, QRectF(0, 0, l.width() + e.width() + 14, 20), nullptr);
    EXPECT_EQ(button.lastTitleWidth(), 20);
    button.drawWithFrame(p, QRectF(0, 0, l.width() + e.width(), 20), nullptr);
    // By the same sum a gap of 0 leaves 6 points, below the limit of 7. The negative width is the
    // sign that nothing was drawn.
    EXPECT_LT(button.lastTitleWidth(), 0);
}
