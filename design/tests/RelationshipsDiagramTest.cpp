// The relationship diagram: boxes and their cascade, reading and storing the document's record,
// the line rules, hit testing, dragging, drawing lines with the mouse, arrowheads, the drawn grid,
// the options pane, and the record surviving save, reopen and a table's deletion.

#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsLine.h"
#include "design/DVRelationshipsOptionsPane.h"
#include "design/DVRelationshipsView.h"
#include "design/tests/DesignTestSupport.h"
#include "platform/KTModalAlert.h"
#include "shell/bars/DVPathSelector.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

using Arrowhead = DVRelationshipsView::Arrowhead;

KTDict lineEntry(const QString& a, const QString& f, const QString& b, const QString& g, const QString& kind = "0")
{
    KTDict line{{"Start Table", a}, {"Start Field", f}, {"End Table", b}, {"Relationship Type", kind}};
    if (g.isEmpty())
        line.set("Ends In Table", "1");
    else {
        line.set("End Field", g);
        line.set("Ends In Table", "0");
    }
    return line;
}

KTDict boxEntry(const QString& name, double x, double y)
{
    return KTDict{{"Name", name}, {"x", x}, {"y", y}};
}

class RelationshipsDiagram : public ::testing::Test, public DesignFixture {
protected:
    // A table whose fields are all relationship fields (or one text field when none is given).
    void table(const QString& name, const QStringList& fields)
    {
        QList<QPair<QString, QString>> list;
        for (const QString& f : fields)
            list.append(qMakePair(f, QStringLiteral("Relationship")));
        if (fields.isEmpty())
            list.append(qMakePair(QStringLiteral("Label"), QStringLiteral("Text")));
        makeTable(name, list);
    }

    void record(const KTList& boxes, const KTList& lines)
    {
        doc.setRelationships(KTDict{{"Boxes", boxes}, {"Lines", lines}});
    }

    std::unique_ptr<DVRelationshipsView> diagram(QSize size = {800, 600})
    {
        return std::make_unique<DVRelationshipsView>(QRect(QPoint(), size), KTDict(), db.get());
    }

    KTList storedLines() { return doc.relationships().list("Lines"); }
};

TEST_F(RelationshipsDiagram, BoxSizeFollowsFieldsAndTexts)
{
    const QString longName = "A table with a rather long name indeed";
    struct Case {
        QString table;
        QStringList fields;
        qreal height;
        qreal width;  // 0: measured from the title
    } cases[] = {
        {"Plain", {}, 27, 100},
        {"Three", {"a", "b", "c"}, 63, 100},
        {longName, {"x"}, 33, 0},
    };
    for (const Case& c : cases)
        table(c.table, c.fields);
    for (const Case& c : cases) {
        DVRelationshipsBox box(c.table, db.get(), QPointF(10, 20));
        const qreal width = c.width ? c.width : QFontMetricsF(DVRelationshipsBox::titleFont()).horizontalAdvance(longName) + 10;
        EXPECT_GT(width, 99);
        EXPECT_EQ(box.rect(), QRectF(10, 20, width, c.height)) << c.table.toStdString();
        EXPECT_EQ(box.fieldNames(), c.fields);
    }
    DVRelationshipsBox box("Three", db.get(), QPointF(10, 20));
    EXPECT_EQ(box.headerRect(), QRectF(11, 20, 99, 17));
    EXPECT_EQ(box.bodyRect(), QRectF(10, 37, 100, 46));
    EXPECT_EQ(box.fieldRect(1), QRectF(10, 51, 100, 15));
    EXPECT_EQ(box.attachmentY(-1), 28);
    EXPECT_EQ(box.archive().toVariantMap(), boxEntry("Three", 10, 20).toVariantMap());
}

// New boxes cover no other box and stay clear of the options pane, the first in the bottom-left
// corner.
static void expectBoxesApart(const DVRelationshipsView& view)
{
    const auto& boxes = view.boxesRef();
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF r = boxes.at(i)->rect();
        EXPECT_GE(r.left(), 0) << i;
        EXPECT_GE(r.top(), 0) << i;
        EXPECT_LE(r.right(), view.width() - view.options()->paneWidth()) << i;
        EXPECT_LE(r.bottom(), view.height()) << i;
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_FALSE(r.intersects(boxes.at(j)->rect())) << boxes.at(i)->tableName().toStdString() << " covers "
                                                            << boxes.at(j)->tableName().toStdString();
    }
}

TEST_F(RelationshipsDiagram, AnEmptyRecordPlacesOneBoxPerTableApartAndStoresThemAtOnce)
{
    table("A", {"f"});
    table("B", {});
    table("C", {"g", "h"});
    auto view = diagram();
    ASSERT_EQ(view->boxesRef().size(), 3);
    const auto& first = view->boxesRef().at(0);
    EXPECT_EQ(first->origin(), QPointF(20, 600 - 20 - first->rect().height()));
    expectBoxesApart(*view);
    const KTList stored = doc.relationships().list("Boxes");
    ASSERT_EQ(stored.count(), 3);
    EXPECT_EQ(stored.dictAt(2).string("Name"), "C");
    EXPECT_EQ(stored.dictAt(2).doubleValue("y"), view->boxesRef().at(2)->origin().y());

    // A table added while the diagram stands open gets its box when the diagram is shown again,
    // apart from the others, and the document's record keeps it.
    table("D", {});
    view->refresh();
    ASSERT_EQ(view->boxesRef().size(), 4);
    EXPECT_EQ(view->boxesRef().at(3)->tableName(), "D");
    expectBoxesApart(*view);
    EXPECT_EQ(doc.relationships().list("Boxes").count(), 4);
    EXPECT_EQ(diagram()->boxesRef().size(), 4);

    // Many tables fill the area row by row, still apart; so do the boxes the table chooser adds.
    for (int i = 0; i < 12; ++i)
        table(QStringLiteral("T%1").arg(i), {"r"});
    auto many = diagram();
    ASSERT_EQ(many->boxesRef().size(), 16);
    expectBoxesApart(*many);
    many->editAllButton();
    ASSERT_EQ(many->boxesRef().size(), 32);
    expectBoxesApart(*many);
}

TEST_F(RelationshipsDiagram, ReadingSkipsMissingTablesAndStoresWhatItShows)
{
    table("A", {"f", "f2"});
    table("B", {"g", "g2"});
    KTDict numberEnds = lineEntry("B", "g2", "A", "");
    numberEnds.set("Ends In Table", true);  // as the audit writes it
    record(KTList{boxEntry("Ghost", 5, 5), boxEntry("A", 10, 10), boxEntry("B", 300, 10)},
           KTList{lineEntry("A", "f", "B", "g", "x"), lineEntry("A", "f2", "Ghost", "z"), numberEnds});
    auto view = diagram();
    ASSERT_EQ(view->boxesRef().size(), 2);
    ASSERT_EQ(view->linesRef().size(), 2);
    EXPECT_EQ(view->linesRef().at(0)->kind(), -1);
    EXPECT_TRUE(view->linesRef().at(1)->endsInTable());
    EXPECT_EQ(view->linesRef().at(1)->endBox(), view->boxesRef().at(0).get());

    const KTList lines = storedLines();
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.dictAt(0).string("Relationship Type"), "-1");
    EXPECT_EQ(lines.dictAt(1).toVariantMap(), lineEntry("B", "g2", "A", "").toVariantMap());
    EXPECT_EQ(doc.relationships().list("Boxes").count(), 2);
}

TEST_F(RelationshipsDiagram, ALineMayNotReuseAFieldOfAnotherLine)
{
    table("A", {"a", "a2"});
    table("B", {"b", "b2"});
    table("C", {"c", "c2", "x"});
    record(KTList(), KTList{lineEntry("A", "a", "B", "b"), lineEntry("C", "c", "A", "")});
    auto view = diagram();
    struct Case {
        const char* start;
        const char* startField;
        const char* end;
        const char* endField;  // empty: ends in the table
        bool allowed;
    } cases[] = {
        {"A", "a", "C", "x", false},   // start used as a start
        {"B", "b", "C", "x", false},   // start used as an end
        {"C", "x", "A", "a", false},   // end used as a start
        {"C", "x", "B", "b", false},   // end used as an end
        {"C", "c", "B", "b2", false},  // start of a line that ends in its table
        {"C", "c2", "B", "", true},
        {"A", "a2", "C", "", true},    // C is an end table, not a used field
        {"C", "x", "A", "a2", true},
        {"C", "x", "C", "x", false},   // one field at both ends
    };
    for (const Case& c : cases) {
        DVRelationshipsLine line(view.get());
        line.setStartTable(c.start);
        line.setStartField(c.startField);
        line.setEndTable(c.end);
        if (*c.endField)
            line.setEndField(c.endField);
        else
            line.setEndFieldIndex(-1);
        EXPECT_EQ(view->checkLine(line), c.allowed) << c.start << "." << c.startField << " -> " << c.end << "." << c.endField;
    }
}

TEST_F(RelationshipsDiagram, EndingInTableOffTakesTheFirstFreeEndField)
{
    table("A", {"a"});
    table("B", {"b", "b2"});
    table("C", {"c"});
    record(KTList(), KTList{lineEntry("C", "c", "B", "b"), lineEntry("A", "a", "B", "")});
    auto view = diagram();
    DVRelationshipsLine& line = *view->linesRef().at(1);
    EXPECT_FALSE(line.setEndsInTable(false, db.get()));
    EXPECT_EQ(line.endField(), "b2");
    // Every field taken (b by the first line, b2 by this one): it keeps ending in its table.
    DVRelationshipsLine other(view.get());
    other.setEndTable("B");
    other.setEndFieldIndex(-1);
    EXPECT_TRUE(other.setEndsInTable(false, db.get()));
    EXPECT_TRUE(other.endField().isNull());
}

// Boxes A (f, f2) at 100,100 and B (g) at 400,200, a line A.f -> B.g.
class DiagramWithALine : public RelationshipsDiagram {
protected:
    void SetUp() override
    {
        table("A", {"f", "f2"});
        table("B", {"g"});
        record(KTList{boxEntry("A", 100, 100), boxEntry("B", 400, 200)}, KTList{lineEntry("A", "f", "B", "g")});
        view = diagram();
    }
    std::unique_ptr<DVRelationshipsView> view;
};

TEST_F(DiagramWithALine, APressNearASegmentSelectsTheLine)
{
    // The first segment runs along y 123 from x 200 to 300, the second down x 300 to y 223.
    struct Case {
        QPointF at;
        bool hits;
    } cases[] = {
        {{250, 121}, true}, {{250, 123}, true}, {{250, 125.9}, true}, {{250, 126}, false}, {{250, 120.9}, false},
        {{298, 170}, true}, {{302.9, 170}, true}, {{303, 170}, false}, {{299.5, 223}, false},
    };
    for (const Case& c : cases) {
        view->mouseDownAt(c.at);
        view->mouseUp();
        EXPECT_EQ(view->selectedLineIndex(), c.hits ? 0 : -1) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(view->options()->rel(), c.hits ? view->linesRef().at(0).get() : nullptr);
        EXPECT_EQ(view->options()->content()->isVisibleTo(view->options()), c.hits);
    }
}

TEST_F(DiagramWithALine, DraggingAHeaderMovesTheBoxWithinLimitsAndChangesTheDocumentOnce)
{
    const int changes = doc.changeCount();
    view->mouseDownAt({150, 105});
    EXPECT_EQ(view->draggingBoxIndex(), 1);
    DVRelationshipsBox& box = *view->boxesRef().at(1);
    EXPECT_EQ(box.tableName(), "A");
    view->mouseDraggedTo({160, 115});
    EXPECT_EQ(box.origin(), QPointF(110, 110));
    view->mouseDraggedTo({-500, -500});
    EXPECT_EQ(box.origin(), QPointF(1, 1));
    view->mouseDraggedTo({5000, 5000});
    EXPECT_EQ(box.rect().right(), view->paneLeft() - 1);
    EXPECT_EQ(box.rect().bottom(), 600 - 1);
    EXPECT_EQ(doc.changeCount(), changes + 1);
    view->mouseUp();
    EXPECT_EQ(view->draggingBoxIndex(), -1);
    const KTDict stored = doc.relationships().list("Boxes").dictAt(1);
    EXPECT_EQ(stored.string("Name"), "A");
    EXPECT_EQ(stored.doubleValue("x"), box.origin().x());

    // Overlapping headers: the earlier box in the list is taken and comes to the top.
    view->boxesRef().at(0)->setOrigin({50, 50});
    view->boxesRef().at(1)->setOrigin({60, 55});
    const QString under = view->boxesRef().at(0)->tableName();
    view->mouseDownAt({70, 60});
    EXPECT_EQ(view->boxesRef().at(1)->tableName(), under);
    view->mouseUp();
    EXPECT_EQ(doc.changeCount(), changes + 1);  // a press without a move changes nothing
}

TEST_F(DiagramWithALine, DrawingLinesWithTheMouse)
{
    const int changes = doc.changeCount();
    // From A.f (already used) to B: nothing. A.f2 is row 1 at y 131..146.
    auto draw = [&](QPointF from, QPointF to) {
        view->mouseDownAt(from);
        view->mouseDraggedTo((from + to) / 2);
        view->mouseDraggedTo(to);
        view->mouseUp();
    };
    draw({150, 123}, {450, 205});
    EXPECT_EQ(view->linesRef().size(), 1);
    // Releasing on empty space adds nothing.
    draw({150, 138}, {600, 400});
    EXPECT_EQ(view->linesRef().size(), 1);
    EXPECT_EQ(doc.changeCount(), changes);
    // On a header: a line that ends in that table.
    draw({150, 138}, {450, 205});
    ASSERT_EQ(view->linesRef().size(), 2);
    const DVRelationshipsLine& line = *view->linesRef().at(1);
    EXPECT_EQ(line.startField(), "f2");
    EXPECT_EQ(line.endTable(), "B");
    EXPECT_TRUE(line.endsInTable());
    EXPECT_EQ(line.kind(), 0);
    EXPECT_EQ(storedLines().count(), 2);
    EXPECT_EQ(doc.changeCount(), changes + 1);

    // B below and left of A: the first line runs down A's left edge, x 100, over row f2. A
    // press there both starts a new line and selects that one.
    view->boxesRef().at(1)->setOrigin({0, 300});
    view->mouseDownAt({101, 138});
    EXPECT_TRUE(view->isCreatingLine());
    EXPECT_EQ(view->selectedLineIndex(), 0);
    view->mouseUp();
}

TEST_F(DiagramWithALine, DeleteRemovesOnlyASelectedLine)
{
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &del);
    EXPECT_EQ(view->linesRef().size(), 1);
    EXPECT_FALSE(doc.isDocumentEdited());

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(250, 123), QPointF(250, 123), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.get(), &press);
    EXPECT_EQ(view->selectedLineIndex(), 0);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &backspace);
    EXPECT_TRUE(view->linesRef().isEmpty());
    EXPECT_EQ(view->selectedLineIndex(), -1);
    EXPECT_EQ(view->options()->rel(), nullptr);
    EXPECT_TRUE(storedLines().isEmpty());
    EXPECT_TRUE(doc.isDocumentEdited());
}

TEST_F(DiagramWithALine, ARenameWhileOpenIsFollowedAndKeepsWhatWasDrawn)
{
    // A box moved and a line drawn, then the table renamed by the data layer and the open
    // diagram told: both survive, under the new name, in the diagram and in the document.
    view->mouseDownAt({150, 105});
    view->mouseDraggedTo({170, 125});
    view->mouseUp();
    view->mouseDownAt({170, 158});  // A.f2, A now at 120,120
    view->mouseDraggedTo({450, 205});
    view->mouseUp();
    ASSERT_EQ(view->linesRef().size(), 2);
    db->renameTableDesign("A", "Z");
    view->itemDidRename("Tables", "A", "Z");
    ASSERT_TRUE(view->firstBoxOfTable("Z"));
    EXPECT_EQ(view->firstBoxOfTable("Z")->origin(), QPointF(120, 120));
    ASSERT_EQ(view->linesRef().size(), 2);
    EXPECT_EQ(view->linesRef().at(1)->startTable(), "Z");
    EXPECT_EQ(view->linesRef().at(1)->startField(), "f2");
    view->cleanUp();
    EXPECT_EQ(storedLines().dictAt(0).string("Start Table"), "Z");
    EXPECT_EQ(doc.relationships().list("Boxes").dictAt(1).string("Name"), "Z");
}

TEST_F(DiagramWithALine, ArrowheadsFollowTheKindAndTheSide)
{
    DVRelationshipsLine& line = *view->linesRef().at(0);
    const QPointF p1(200, 123), p4(400, 223);
    struct Case {
        int kind;
        QList<Arrowhead> heads;
    } cases[] = {
        {0, {{p4, true}, {p1, false}}},
        {1, {{p4, true}, {{395, 223}, true}, {p1, false}}},
        {2, {{p4, true}, {{395, 223}, true}, {p1, false}, {{205, 123}, false}}},
        {-1, {{p4, true}, {p1, false}}},
    };
    for (const Case& c : cases) {
        line.setKind(c.kind);
        EXPECT_EQ(view->pathForLine(line).arrowheads, c.heads) << c.kind;
    }

    // Ending in its table: no head at the start; the end meets the header.
    line.setEndsInTable(true, db.get());
    line.setKind(1);
    EXPECT_EQ(view->pathForLine(line).arrowheads, (QList<Arrowhead>{{{400, 208}, true}, {{395, 208}, true}}));

    // End box to the left: the heads turn round.
    line.setEndsInTable(false, db.get());
    line.setKind(2);
    view->boxesRef().at(1)->setOrigin({0, 200});  // B is 100 wide: right edge 100
    EXPECT_EQ(view->pathForLine(line).arrowheads,
              (QList<Arrowhead>{{{100, 223}, false}, {{105, 223}, false}, {{100, 123}, true}, {{95, 123}, true}}));

    // Within one table: a loop to the right, one head at its end.
    DVRelationshipsLine loop(view.get());
    loop.setStartTable("A");
    loop.setStartField("f");
    loop.setEndTable("A");
    loop.setEndField("f2");
    loop.setStartBox(view->boxesRef().at(0).get());
    loop.setEndBox(view->boxesRef().at(0).get());
    loop.setKind(2);
    const auto path = view->pathForLine(loop);
    EXPECT_EQ(path.points[1], QPointF(225, 123));
    EXPECT_EQ(path.points[2], QPointF(225, 138));
    EXPECT_EQ(path.arrowheads, (QList<Arrowhead>{{{200, 138}, true}}));

    EXPECT_EQ(DVRelationshipsView::arrowheadStrokes({{10, 10}, true}),
              (QList<QPointF>{{2.5, 5.5}, {10.5, 9.5}, {2.5, 13.5}}));
}

TEST_F(DiagramWithALine, TheDrawingShowsTheGridBoxesAndTheSelectedLine)
{
    view->selectLine(0);
    QImage image(view->size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        view->drawDiagram(painter, QRectF(QPointF(), view->size()));
    }
    const QRgb minor = QColor::fromRgbF(0.92f, 0.92f, 0.92f).rgb();
    const QRgb major = QColor::fromRgbF(0.79f, 0.79f, 0.79f).rgb();
    const QRgb white = QColor(Qt::white).rgb();
    struct Case {
        QPoint at;
        QRgb colour;
    } cases[] = {
        {{5, 5}, white},   {{10, 5}, minor}, {{60, 5}, minor},  {{70, 5}, major}, {{140, 3}, major},
        {{5, 10}, minor},  {{5, 70}, major}, {{70, 10}, major}, {{10, 70}, major}, {{11, 5}, white},
        {{9, 5}, white},   {{620, 590}, minor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QColor(image.pixel(c.at)).name(), QColor(c.colour).name()) << c.at.x() << "," << c.at.y();

    // The selected line is drawn in blue along its first segment.
    const QRgb blue = QColor::fromRgbF(0.0f, 0.5f, 1.0f).rgb();
    bool found = false;
    for (int y = 121; y <= 125; ++y)
        found = found || image.pixel(250, y) == blue;
    EXPECT_TRUE(found);
    // The box's header is drawn, and covers the grid.
    EXPECT_NE(image.pixel(150, 110), white);
    EXPECT_NE(image.pixel(150, 110), minor);
}

TEST_F(RelationshipsDiagram, PictureOfFiveTablesWithEveryKindOfLine)
{
    table("Customers", {"Orders", "Address"});
    table("Orders", {"Customer", "Items"});
    table("Items", {"Order", "Suppliers"});
    table("Suppliers", {"Items", "Contact"});
    table("Addresses", {"Owner", "Next", "Previous"});
    record(KTList{boxEntry("Customers", 40, 60), boxEntry("Orders", 260, 40), boxEntry("Items", 470, 170),
                  boxEntry("Suppliers", 250, 300), boxEntry("Addresses", 40, 250)},
           KTList{lineEntry("Customers", "Orders", "Orders", "Customer", "1"),
                  lineEntry("Orders", "Items", "Items", "Order", "1"),
                  lineEntry("Items", "Suppliers", "Suppliers", "Items", "2"),
                  lineEntry("Customers", "Address", "Addresses", "Owner", "0"),
                  lineEntry("Addresses", "Next", "Addresses", "Previous", "0"),
                  lineEntry("Suppliers", "Contact", "Customers", "", "1")});
    auto view = diagram({900, 440});
    view->selectLine(2);
    view->show();
    QApplication::processEvents();
    const QImage picture = view->grab().toImage();
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOTS");
    if (!dir.isEmpty())
        picture.save(QDir(dir).filePath("relationship-diagram.png"));
    for (const auto& line : view->linesRef())
        EXPECT_TRUE(view->pathForLine(*line).drawable) << line->description().toStdString();
    EXPECT_EQ(view->options()->segmentCount(), 4);
    EXPECT_EQ(view->options()->selectedSegment(), 3);
}

// ---- Options pane ---------------------------------------------------------------------------

class RelationshipsPane : public RelationshipsDiagram {
protected:
    void SetUp() override
    {
        table("A", {"f", "f2"});
        table("B", {"g"});
        table("C", {"h"});
        table("N", {});
    }
    void open(const KTList& lines)
    {
        record(KTList(), lines);
        view = diagram();
        pane = view->options();
    }
    void chooseStart(const QString& title, int menu)
    {
        pane->startField()->setSelectedTitle(title, menu);
        pane->startFieldAction(pane->startField(), menu);
    }
    void chooseEnd(const QString& title, int menu)
    {
        pane->endField()->setSelectedTitle(title, menu);
        pane->endFieldAction(pane->endField(), menu);
    }
    DVRelationshipsLine& line(int i) { return *view->linesRef().at(i); }

    std::unique_ptr<DVRelationshipsView> view;
    DVRelationshipsOptionsPane* pane = nullptr;
};

TEST_F(RelationshipsPane, ShowingALineFillsTheMenusAndTheKind)
{
    open(KTList{lineEntry("A", "f", "B", "g", "2"), lineEntry("A", "f2", "C", "", "x")});
    EXPECT_FALSE(pane->content()->isVisibleTo(pane));
    view->selectLine(0);
    EXPECT_TRUE(pane->content()->isVisibleTo(pane));
    EXPECT_EQ(pane->startField()->optionsAtIndex(0), (QStringList{"A", "B", "C", "N"}));
    EXPECT_EQ(pane->startField()->optionsAtIndex(1), (QStringList{"f", "f2"}));
    EXPECT_EQ(pane->endField()->selectedTitleAtIndex(1), "g");
    EXPECT_FALSE(pane->inverseBox()->isChecked());
    EXPECT_EQ(pane->segmentCount(), 4);
    EXPECT_EQ(pane->selectedSegment(), 3);
    EXPECT_EQ(pane->segmentImage(2), "RelXY_ManyToOne");

    // An unknown kind shows no segment and is stored as "-1".
    view->selectLine(1);
    EXPECT_EQ(pane->segmentCount(), 2);
    EXPECT_EQ(pane->selectedSegment(), -1);
    EXPECT_EQ(pane->endField()->numberOfSegments(), 1);
    EXPECT_TRUE(pane->inverseBox()->isChecked());
    EXPECT_EQ(storedLines().dictAt(1).string("Relationship Type"), "-1");
}

TEST_F(RelationshipsPane, ManyToOneTurnsTheLineRoundAsOneToMany)
{
    open(KTList{lineEntry("A", "f", "B", "g")});
    view->selectLine(0);
    pane->x_to_y(2);
    EXPECT_EQ(line(0).startTable(), "B");
    EXPECT_EQ(line(0).startField(), "g");
    EXPECT_EQ(line(0).endTable(), "A");
    EXPECT_EQ(line(0).endField(), "f");
    EXPECT_EQ(line(0).startBox()->tableName(), "B");
    EXPECT_EQ(pane->selectedSegment(), 1);
    EXPECT_EQ(pane->startField()->selectedTitleAtIndex(0), "B");
    EXPECT_EQ(storedLines().dictAt(0).toVariantMap(), lineEntry("B", "g", "A", "f", "1").toVariantMap());
    EXPECT_TRUE(doc.isDocumentEdited());
    pane->x_to_y(3);
    EXPECT_EQ(storedLines().dictAt(0).string("Relationship Type"), "2");
}

TEST_F(RelationshipsPane, TablesWithoutRelationshipFields)
{
    open(KTList{lineEntry("A", "f", "B", "g")});
    view->selectLine(0);
    // As a start: the choice is undone.
    chooseStart("N", 0);
    EXPECT_EQ(line(0).startTable(), "A");
    EXPECT_EQ(pane->startField()->selectedTitleAtIndex(0), "A");
    EXPECT_EQ(pane->startField()->selectedTitleAtIndex(1), "f");
    // As an end: the line ends in that table.
    chooseEnd("N", 0);
    EXPECT_EQ(line(0).endTable(), "N");
    EXPECT_TRUE(line(0).endsInTable());
    EXPECT_TRUE(pane->inverseBox()->isChecked());
    EXPECT_EQ(pane->endField()->numberOfSegments(), 1);
    EXPECT_EQ(pane->segmentCount(), 2);
    EXPECT_EQ(storedLines().dictAt(0).toVariantMap(), lineEntry("A", "f", "N", "").toVariantMap());
}

TEST_F(RelationshipsPane, EndingInTheTableKeepsKindsZeroAndOne)
{
    open(KTList{lineEntry("A", "f", "B", "g", "2"), lineEntry("C", "h", "B", "")});
    view->selectLine(0);
    pane->inverse(true);
    EXPECT_EQ(line(0).kind(), 1);
    EXPECT_EQ(pane->selectedSegment(), 1);
    pane->inverse(false);
    EXPECT_EQ(line(0).kind(), 1);
    EXPECT_EQ(line(0).endField(), "g");
    EXPECT_EQ(pane->segmentCount(), 4);
    EXPECT_EQ(pane->selectedSegment(), 1);

    // B's only field is taken by the first line: the second keeps ending in its table.
    view->selectLine(1);
    pane->inverse(false);
    EXPECT_TRUE(pane->inverseBox()->isChecked());
    EXPECT_TRUE(line(1).endsInTable());
    EXPECT_EQ(storedLines().dictAt(1).toVariantMap(), lineEntry("C", "h", "B", "").toVariantMap());
}

TEST_F(RelationshipsPane, AFieldIsNeverUsedByTwoLines)
{
    open(KTList{lineEntry("A", "f", "B", "g"), lineEntry("C", "h", "B", "")});
    view->selectLine(1);
    // A new start table: its first free field, not the taken one.
    chooseStart("A", 0);
    EXPECT_EQ(line(1).startTable(), "A");
    EXPECT_EQ(line(1).startField(), "f2");
    // A taken field chosen by hand is refused.
    chooseStart("f", 1);
    EXPECT_EQ(line(1).startField(), "f2");
    EXPECT_EQ(pane->startField()->selectedTitleAtIndex(1), "f2");

    // The first line's end moved to a table whose only field is free, then to one whose only
    // field is taken: it ends in that table.
    view->selectLine(0);
    chooseEnd("C", 0);
    EXPECT_EQ(line(0).endTable(), "C");
    EXPECT_EQ(line(0).endField(), "h");
    view->selectLine(1);
    chooseEnd("C", 0);  // the second line ends in its table: no field taken
    EXPECT_TRUE(line(1).endsInTable());
    pane->inverse(false);
    EXPECT_TRUE(line(1).endsInTable());

    QStringList used;
    for (const auto& l : view->linesRef()) {
        used << l->startTable() + "." + l->startField();
        if (!l->endsInTable())
            used << l->endTable() + "." + l->endField();
    }
    EXPECT_EQ(used.removeDuplicates(), 0) << used.join(" ").toStdString();
}

// ---- With the document ------------------------------------------------------------------------

KTDict tableDesign(const QString& name, const QStringList& relationshipFields)
{
    KTList fields = KTList::make();
    fields.append(FieldDesign::idField());
    for (const QString& f : relationshipFields) {
        KTDict field = FieldDesign::newField();
        field.set("Name", f);
        field.set("Type", "Relationship");
        fields.append(field);
    }
    return KTDict{{"Name", name}, {"Fields", fields}};
}

std::unique_ptr<MyDocument> documentWithTables()
{
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    for (const auto& [name, fields] : QList<QPair<QString, QStringList>>{{"A", {"f", "f2"}}, {"B", {"g"}}, {"C", {"h"}}}) {
        const KTDict design = tableDesign(name, fields);
        EXPECT_TRUE(doc->database()->createTableFromDesign(design));
        doc->database()->createTableDesign(design);
    }
    return doc;
}

TEST(RelationshipsDocument, TheDiagramComesBackUnchangedAfterSaveAndReopen)
{
    QTemporaryDir dir;
    const QString package = dir.filePath("Diagram.kelto");
    auto doc = documentWithTables();
    KTDict before;
    {
        DVRelationshipsView view(QRect(0, 0, 700, 500), KTDict(), doc->database());
        view.mouseDownAt({view.boxesRef().at(0)->rect().center().x(), view.boxesRef().at(0)->rect().y() + 5});
        view.mouseDraggedTo({300.5, 40.25});
        view.mouseUp();
        const QRectF a = view.boxesRef().last()->rect();
        const QRectF b = view.firstBoxOfTable("B")->rect();
        view.mouseDownAt({a.x() + 20, a.y() + 23});
        view.mouseDraggedTo({b.x() + 20, b.y() + 23});
        view.mouseUp();
        view.selectLine(0);
        view.options()->x_to_y(3);
        ASSERT_EQ(view.linesRef().size(), 1);
        before = view.cleanUpAndArchive();
    }
    QString error;
    ASSERT_TRUE(doc->saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();
    MyDocument reopened;
    ASSERT_TRUE(reopened.readFromPath(package, "Kelto", &error)) << error.toStdString();
    EXPECT_EQ(reopened.relationships().toVariantMap(), before.toVariantMap());
    EXPECT_EQ(before.list("Lines").dictAt(0).string("Relationship Type"), "2");

    DVRelationshipsView again(QRect(0, 0, 700, 500), KTDict(), reopened.database());
    EXPECT_EQ(again.cleanUpAndArchive().toVariantMap(), before.toVariantMap());
    reopened.close();
    doc->close();
}

TEST(RelationshipsDocument, DeletingATableRemovesEveryLineOfIt)
{
    auto doc = documentWithTables();
    doc->setRelationships(KTDict{{"Lines", KTList{lineEntry("A", "f", "B", "g"), lineEntry("C", "h", "B", ""),
                                                   lineEntry("A", "f2", "C", "h")}}});
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QString("Delete"); });
    KTDocumentServices* services = doc.get();
    EXPECT_TRUE(services->removeTableNamed("B"));
    KTModalAlert::setResponder({});
    const KTList lines = doc->relationships().list("Lines");
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.dictAt(0).string("Start Field"), "f2");
    doc->close();
}

}  // namespace
