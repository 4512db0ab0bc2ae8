/*
 * Draws and edits a diagram of a database's tables as boxes, with lines between their relationship
 * fields. build() turns the stored record into box and line objects, addMissingBoxes() supplies a
 * box for each table without one, and cleanUp() archives both lists and commits them to the
 * document, or keeps them in reldict_ when there is none. Lines are given plain pointers to boxes,
 * and the options pane holds one to a line, so a rebuild must be followed by handing the pane
 * null. A mouse press records a box drag or a begun line in members, moves update them, and the
 * release applies and resets them.
 */
#include "design/DVRelationshipsView.h"
#include "platform/KTWorkHold.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/RelationshipDefinition.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsLine.h"
#include "design/DVRelationshipsOptionsPane.h"
#include "platform/KTNamedImage.h"
#include "shell/tabs/DVTabControllerFactory.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Column key of the chooser's check marks. objectValue() answers any other column with the table
// name, and setObjectValue() ignores writes to any other column.
const QString kOnOff = QStringLiteral("On/Off");

const QColor kMinorGrid = QColor::fromRgbF(0.92f, 0.92f, 0.92f);
const QColor kMajorGrid = QColor::fromRgbF(0.79f, 0.79f, 0.79f);
const QColor kSelected = QColor::fromRgbF(0.0f, 0.5f, 1.0f);

// Stored records are outside input: lists too long to be a diagram are read no further.
constexpr int kMaxEntries = 100000;

// The nine pieces of a box's background, drawn at 0.88 opacity.
struct BoxImages {
    // The order matters: boxImages() fills this struct by position, so a member moved here must be
    // moved there too.
    QImage topLeft, top, topRight, left, middle, right, bottomLeft, bottom, bottomRight;
};

// The images are looked up once, on the first box drawn, and then shared by all boxes.
const BoxImages& boxImages()
{
    static const BoxImages images = [] {
        const QString prefix = QStringLiteral("RelBox ");
        auto named = [&](const char* part) { return KTNamedImage::image(prefix + QLatin1String(part)); };
        return BoxImages{named("TopLeft"),    named("Top"),    named("TopRight"),
                         named("Left"),       named("Middle"), named("Right"),
                         named("BottomLeft"), named("Bottom"), named("BottomRight")};
    }();
    return images;
}

// Corners keep their own size and the edges and middle stretch between them. With 10-unit corners,
// a box 100 wide gets a top edge 80 wide starting at x + 10.
void drawNinePart(QPainter& painter, const QRectF& r)
{
    const BoxImages& im = boxImages();
    const QSizeF tl = KTNamedImage::size(im.topLeft), tr = KTNamedImage::size(im.topRight);
    const QSizeF bl = KTNamedImage::size(im.bottomLeft), br = KTNamedImage::size(im.bottomRight);
    auto put = [&](const QImage& image, const QRectF& target) {
        // A box smaller than its corners would give the stretched pieces a zero or negative size;
        // those are left out, as is an image that could not be loaded.
        if (!image.isNull() && target.width() > 0 && target.height() > 0)
            painter.drawImage(target, image);
    };
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    put(im.topLeft, QRectF(x, y, tl.width(), tl.height()));
    put(im.topRight, QRectF(x + w - tr.width(), y, tr.width(), tr.height()));
    put(im.bottomLeft, QRectF(x, y + h - bl.height(), bl.width(), bl.height()));
    put(im.bottomRight, QRectF(x + w - br.width(), y + h - br.height(), br.width(), br.height()));
    put(im.top, QRectF(x + tl.width(), y, w - tl.width() - tr.width(), tl.height()));
    put(im.bottom, QRectF(x + bl.width(), y + h - bl.height(), w - bl.width() - br.width(), bl.height()));
    put(im.left, QRectF(x, y + tl.height(), tl.width(), h - tl.height() - bl.height()));
    put(im.right, QRectF(x + w - tr.width(), y + tr.height(), tr.width(), h - tr.height() - br.height()));
    put(im.middle, QRectF(x + tl.width(), y + tl.height(), w - tl.width() - tr.width(), h - tl.height() - bl.height()));
}

}  // namespace

// The order of the steps counts. The size must be set before boxes are placed against it, and the
// pane must exist before placeNewBox() can keep its strip free. The closing cleanUp() stores the
// boxes that addMissingBoxes() had to make, without marking the document changed.
DVRelationshipsView::DVRelationshipsView(const QRect& frame, const KTDict& relationships, KTDatabase* database,
                                         QWidget* parent)
    : DVIdentifiedView(parent)
    , reldict_(relationships)
    , database_(database)
{
    setObjectName(QStringLiteral("RelationshipsView"));
    setIdentifier(DVTabType::Relationship);
    setController(this);
    setFocusPolicy(Qt::ClickFocus);
    // Qt does not erase the background for an opaque widget, so drawDiagram() has to fill the
    // whole dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(frame.isEmpty() ? QSize(800, 600) : frame.size());

    options_ = new DVRelationshipsOptionsPane(this);
    build(reldict());
    addMissingBoxes();
    placeOptionsPane();
    options_->setDatabase(database_);
    cleanUp();
}

DVRelationshipsView::~DVRelationshipsView()
{
    // The chooser's parent is the window, not this view, so it would otherwise outlive the view
    // its buttons report to.
    delete editTablesSheet_;
}

void DVRelationshipsView::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVRelationshipsView"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVRelationshipsView(r.frame, r.relationships, r.database);
    });
}

KTDocumentServices* DVRelationshipsView::document() const
{
    // Null without a database. Callers then work on reldict_ alone.
    return database_ ? database_->document() : nullptr;
}

KTDict DVRelationshipsView::reldict() const
{
    // The document's record wins over the copy passed to the constructor, which counts only while
    // there is no document.
    if (KTDocumentServices* doc = document())
        return doc->relationships();
    return reldict_;
}

// ---- Building and storing ----------------------------------------------------------------------

void DVRelationshipsView::build(const KTDict& record)
{
    // Everything that refers to the old boxes and lines is reset with them: the indexes would
    // point at other entries and startBox_ at a destroyed box. The pane still holds its line here,
    // so cleanUp() and refresh() hand it null after calling this.
    boxes_.clear();
    lines_.clear();
    draggingBoxIndex_ = -1;
    selectedLineIndex_ = -1;
    creatingLine_ = false;
    startBox_ = nullptr;
    startTable_.clear();
    startField_.clear();
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    // One mark per table, in the order of tablesList(). A rebuild therefore clears the chooser's
    // marks.
    editSheetOnOffState_ = QList<bool>(tables.size(), false);
    // An empty diagram is a valid result; addMissingBoxes() can still fill it.
    if (record.isNull())
        return;

    using namespace RelationshipDefinition;
    const KTList boxes = RelationshipDefinition::boxes(record);
    // Entries for tables the database no longer lists are skipped, and so disappear from the
    // record at the next successful commit.
    for (int i = 0; i < boxes.count() && i < kMaxEntries; ++i) {
        const KTDict entry = boxes.dictAt(i);
        if (entry.isNull() || !tables.contains(entry.string(kName)))
            continue;
        const QPointF origin(entry.doubleValue(kX), entry.doubleValue(kY));
        // Both coordinates must be finite, or the box goes to the origin: a stored (NaN, 40)
        // becomes (0, 0), not (0, 40).
        boxes_.append(std::make_shared<DVRelationshipsBox>(entry.string(kName), database_,
                                                           std::isfinite(origin.x()) && std::isfinite(origin.y()) ? origin : QPointF()));
    }

    const KTList lines = RelationshipDefinition::lines(record);
    for (int i = 0; i < lines.count() && i < kMaxEntries; ++i) {
        const KTDict entry = lines.dictAt(i);
        // Both tables must exist, but their boxes need not: addMissingBoxes() attaches such a line
        // later.
        if (entry.isNull() || !tables.contains(entry.string(kStartTable)) || !tables.contains(entry.string(kEndTable)))
            continue;
        auto line = std::make_shared<DVRelationshipsLine>(this);
        line->setStartTable(entry.string(kStartTable));
        line->setStartField(entry.string(kStartField));
        line->setEndTable(entry.string(kEndTable));
        line->setKind(diagramKind(entry));
        // Boxes have to be read before lines for this lookup to find them. It gives null when the
        // table has no box yet.
        line->setStartBox(firstBoxOfTable(line->startTable()));
        line->setEndBox(firstBoxOfTable(line->endTable()));
        // A line without an end field can only end in its table.
        if (endsInTable(entry) || !entry.contains(kEndField)) {
            line->setEndField(QString());
            line->setEndFieldIndex(-1);
        } else {
            line->setEndField(entry.string(kEndField));
            line->setEndFieldIndex(0);
        }
        lines_.append(line);
    }
}

void DVRelationshipsView::addMissingBoxes()
{
    // Every table without a box gets one, also where another table has two.
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    for (int i = 0; i < tables.size(); ++i) {
        if (firstBoxOfTable(tables.at(i)))
            continue;
        // The box is made at the origin first because its size, which depends on the table, is
        // needed to find it a place.
        auto box = std::make_shared<DVRelationshipsBox>(tables.at(i), database_, QPointF());
        // The fallback place climbs to the right with the table's index. In a view 600 high, a box
        // 100 high for the third table (i = 2) would go to (40, 440).
        placeNewBox(*box, QPointF(20.0 * i, height() - 20 - box->rect().height() - 20.0 * i));
        // Appended only after placing, since placeNewBox() treats every box in the list as an
        // obstacle.
        boxes_.append(box);
    }
    // Lines read before their tables had boxes attach to the new ones.
    for (const LineRef& line : std::as_const(lines_)) {
        if (!line->startBox())
            line->setStartBox(firstBoxOfTable(line->startTable()));
        if (!line->endBox())
            line->setEndBox(firstBoxOfTable(line->endTable()));
    }
    update();
}

// Looks for the lowest free row and, in it, the leftmost free spot; when there is none the box
// goes to the cascade point, where it may cover others. The caller must not have put the box in
// boxes_ yet.
void DVRelationshipsView::placeNewBox(DVRelationshipsBox& box, const QPointF& cascade) const
{
    constexpr qreal kGap = 20;  // between boxes, and from the diagram's edges
    const QSizeF size = box.rect().size();
    // The options pane may not be in place yet while the diagram is being built.
    const qreal right = (options_ ? width() - options_->paneWidth() : width()) - kGap;
    // Each box is widened by the gap, so a spot that merely touches a widened rectangle is already
    // 20 units from the box. A box from x 20 to 170 is taken as 0 to 190, and the next one may
    // start at 190.
    QList<QRectF> taken;
    taken.reserve(boxes_.size());
    for (const BoxRef& other : boxes_)
        taken.append(other->rect().adjusted(-kGap, -kGap, kGap, kGap));
    // Rows from the bottom up; along a row, a spot that meets a box moves past that box.
    for (qreal y = height() - kGap - size.height(); y >= kGap; y -= kGap) {
        qreal x = kGap;
        while (x + size.width() <= right) {
            const QRectF spot(QPointF(x, y), size);
            qreal past = -1;
            // Of all the boxes met, the one reaching furthest right decides the next x. It lies
            // beyond the spot's left edge, so x grows on each turn and the loop ends.
            for (const QRectF& other : std::as_const(taken))
                if (other.intersects(spot))
                    past = qMax(past, other.right());
            // -1 means nothing was met. A real value cannot be negative, because a spot starts at
            // 20 or further right.
            if (past < 0) {
                box.setOrigin(spot.topLeft());
                return;
            }
            x = past;
        }
    }
    box.setOrigin(cascade);
}

// Builds a fresh record from the two lists, in their present order. Box order is meaningful: later
// boxes are drawn on top, and firstBoxOfTable() takes the earliest box of a table.
KTDict DVRelationshipsView::cleanUpAndArchive()
{
    KTList boxes = KTList::make();
    for (const BoxRef& box : std::as_const(boxes_))
        boxes.append(box->archive());
    KTList lines = KTList::make();
    for (const LineRef& line : std::as_const(lines_))
        lines.append(line->archive());
    KTDict record = KTDict::make();
    record.set(RelationshipDefinition::kBoxes, boxes);
    record.set(RelationshipDefinition::kLines, lines);
    return record;
}

// Stores the diagram as it stands. On a refused commit every box and line object is replaced, so
// pointers to them must not be used after this call.
void DVRelationshipsView::cleanUp()
{
    const KTDict record = cleanUpAndArchive();
    if (KTDocumentServices* doc = document()) {
        // The document keeps the change when the login may change the tables it touches;
        // otherwise the diagram shows the stored definition again.
        if (!doc->commitRelationships(record)) {
            build(doc->relationships());
            // build() has destroyed the line the pane was editing and cleared the selection.
            handToPane(nullptr);
            update();
        }
    } else {
        reldict_ = record;
    }
}

// Starts again from the stored record. Selection, a drag under way and chooser marks are all lost.
void DVRelationshipsView::refresh()
{
    build(reldict());
    // Tables made while the diagram stood open get their boxes when it is shown again, and the
    // document's record keeps them.
    const qsizetype before = boxes_.size();
    // build() alone changes nothing worth storing here, so the commit below depends on whether
    // this call added a box.
    addMissingBoxes();
    if (boxes_.size() != before)
        cleanUp();
    handToPane(nullptr);
    update();
}

void DVRelationshipsView::itemDidRename(const QString& kind, const QString&, const QString&)
{
    // The data layer has renamed the table in the document's record, which holds every change
    // made here: building from it again follows the rename.
    if (kind.compare(QLatin1String("Tables"), Qt::CaseInsensitive) == 0)
        refresh();
}

void DVRelationshipsView::itemDidDelete(const QString& kind, const QString&)
{
    if (kind.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0) {
        refresh();
        // The rebuild has left out the entries of tables no longer listed, but refresh() commits
        // only when it added boxes. This call stores the shortened record in the other case.
        cleanUp();
    }
}

void DVRelationshipsView::markChanged()
{
    if (KTDocumentServices* doc = document())
        doc->setChanged(true);
}

// The common end of an edit: mark, store, repaint. Callers must be done with their box and line
// pointers, as a refused commit rebuilds both lists.
void DVRelationshipsView::diagramDidChange()
{
    markChanged();
    cleanUp();
    update();
}

// ---- Lines -------------------------------------------------------------------------------------

DVRelationshipsLine* DVRelationshipsView::selectedLine() const
{
    // The range check turns a cleared index (-1), or one past the end, into null, so callers need
    // only test the pointer.
    return selectedLineIndex_ >= 0 && selectedLineIndex_ < lines_.size() ? lines_.at(selectedLineIndex_).get() : nullptr;
}

// A table may have several boxes. Lines read from the record attach to the first in the list, and
// since mouseDownAt() moves a pressed box to the end, a later rebuild can attach them to another
// box of that table.
DVRelationshipsBox* DVRelationshipsView::firstBoxOfTable(const QString& table) const
{
    for (const BoxRef& box : boxes_)
        if (box->tableName() == table)
            return box.get();
    return nullptr;
}

// Passing a line as the exception lets it keep or choose again a field it already holds.
bool DVRelationshipsView::fieldIsUsed(const QString& table, const QString& field, const DVRelationshipsLine* except) const
{
    for (const LineRef& line : lines_)
        if (line.get() != except && line->usesField(table, field))
            return true;
    return false;
}

// Tells whether the line's fields are free of every other line, comparing its start and end with
// the start and end of each. The line may be in the list already, as it is skipped by address.
bool DVRelationshipsView::checkLine(const DVRelationshipsLine& line) const
{
    for (const LineRef& other : lines_) {
        if (other.get() == &line)
            continue;
        if (other->startTable() == line.startTable() && other->startField() == line.startField())
            return false;
        // A field taken as an end may not serve as a start either: with a line from A.x to B.y in
        // place, a new line starting at B.y is refused here.
        if (!other->endsInTable() && other->endTable() == line.startTable() && other->endField() == line.startField())
            return false;
        if (!line.endsInTable() && other->startTable() == line.endTable() && other->startField() == line.endField())
            return false;
        // Lines that end in a table use no end field, so any number of them may end in the same
        // table.
        if (!line.endsInTable() && !other->endsInTable() && other->endTable() == line.endTable()
            && other->endField() == line.endField())
            return false;
    }
    // A line from a field to that same field would use it twice.
    return line.endsInTable() || line.startTable() != line.endTable() || line.startField() != line.endField();
}

// Finishes the line begun by mouseDownAt(), to a field row or, for row -1, to the table itself. It
// reads the start members, so it must run before mouseUp() clears them. The caller stores the
// diagram when this returns true.
bool DVRelationshipsView::makeLineTo(DVRelationshipsBox* box, int row)
{
    if (!box || !startBox_ || !database_)
        return false;
    auto line = std::make_shared<DVRelationshipsLine>(this);
    line->setStartTable(startTable_);
    line->setStartField(startField_);
    line->setStartBox(startBox_);
    line->setStartFieldIndex(startFieldIndex_);
    line->setEndBox(box);
    line->setEndTable(box->tableName());
    line->setKind(0);
    if (row < 0) {
        line->setEndFieldIndex(-1);
    } else {
        const QStringList fields = database_->relationshipNamesForTable(box->tableName());
        // The rows shown in the box and the relationship fields are separate lists. A row past the
        // relationship fields cannot end a line.
        if (row >= fields.size())
            return false;
        line->setEndField(fields.at(row));
        line->setEndFieldIndex(row);
    }
    // The line is checked before it joins the list; a refused one is simply released on return.
    if (!checkLine(*line))
        return false;
    lines_.append(line);
    return true;
}

void DVRelationshipsView::deleteSelectedLine()
{
    if (!selectedLine())
        return;
    lines_.removeAt(selectedLineIndex_);
    selectedLineIndex_ = -1;
    // The pane must let go of the removed line before diagramDidChange() can lead back to it.
    handToPane(nullptr);
    diagramDidChange();
}

void DVRelationshipsView::selectLine(int index)
{
    // Any index out of range, such as the -1 of lineAtPoint(), clears the selection and empties
    // the pane.
    selectedLineIndex_ = index >= 0 && index < lines_.size() ? index : -1;
    handToPane(selectedLine());
    update();
}

void DVRelationshipsView::handToPane(DVRelationshipsLine* line)
{
    if (options_)
        options_->selectRelationship(line);
}

// ---- Geometry ----------------------------------------------------------------------------------

QRectF DVRelationshipsView::areaOfBoxAndItsLines(const DVRelationshipsBox& box) const
{
    QRectF area = box.rect().adjusted(-1, -1, 2, 2);
    for (const LineRef& line : lines_) {
        // Boxes are compared by address, so lines attached to another box of the same table are
        // not counted.
        if (line->startBox() != &box && line->endBox() != &box)
            continue;
        const LinePath path = pathForLine(*line);
        if (!path.drawable)
            continue;
        QRectF bounds(path.points[0], QSizeF(0, 0));
        for (const QPointF& p : path.points)
            bounds |= QRectF(p, QSizeF(0, 0));
        for (const Arrowhead& head : path.arrowheads)
            bounds |= QRectF(head.at, QSizeF(0, 0));
        area |= bounds.adjusted(-kArrowLength - 2, -kArrowHalfWidth - 2, kArrowLength + 2, kArrowHalfWidth + 2);
    }
    return area;
}

qreal DVRelationshipsView::paneLeft() const
{
    return options_ ? options_->x() : width();
}

void DVRelationshipsView::placeOptionsPane()
{
    if (!options_)
        return;
    options_->setGeometry(width() - options_->paneWidth(), 0, options_->paneWidth(), height());
    options_->show();
}

// Keeps a box one unit clear of the view's edges and of the pane. With the pane at 600, a box 150
// wide at x 500 would reach 650 and is moved to 449. The right and bottom limits are applied last,
// so a box too large to fit sticks out at the left or top.
void DVRelationshipsView::pullInside(DVRelationshipsBox& box) const
{
    QPointF o = box.origin();
    const QSizeF size = box.rect().size();
    o.setX(qMax<qreal>(o.x(), 1));
    o.setY(qMax<qreal>(o.y(), 1));
    const qreal right = paneLeft() - 1;
    if (o.x() + size.width() > right)
        o.setX(paneLeft() - size.width() - 1);
    if (o.y() + size.height() > height() - 1)
        o.setY(height() - 1 - size.height());
    box.setOrigin(o);
}

// Works out a line's four corner points and its arrowheads from the present place of its boxes.
// Nothing is cached, so moving a box needs no update of its lines. Drawing and hit testing both
// use this path.
DVRelationshipsView::LinePath DVRelationshipsView::pathForLine(const DVRelationshipsLine& line) const
{
    LinePath path;
    const DVRelationshipsBox* start = line.startBox();
    const DVRelationshipsBox* end = line.endBox();
    const int startRow = line.startFieldIndex();
    const int endRow = line.endFieldIndex();
    // A line whose field is not (or no longer) a row of its box has nowhere to attach.
    if (!start || !end || startRow < 0 || (endRow < 0 && !line.endsInTable()))
        return path;
    path.drawable = true;
    const qreal sY = start->attachmentY(startRow);
    // endRow is -1 here for a line that ends in its table.
    const qreal eY = end->attachmentY(endRow);
    const QRectF s = start->rect(), e = end->rect();
    QPointF p1, p4;
    // Names are compared, not boxes, so a line between two boxes of one table also takes this
    // form: out at the right of both and round.
    if (start->tableName() == end->tableName()) {
        p1 = QPointF(s.right(), sY);
        p4 = QPointF(e.right(), eY);
        const qreal startTop = s.y() + DVRelationshipsBox::kRowTop + DVRelationshipsBox::kRowHeight * startRow;
        const qreal endTop = e.y() + DVRelationshipsBox::kRowTop + DVRelationshipsBox::kRowHeight * endRow;
        // The loop reaches out by half the distance between the rows, but at least 25: rows 80
        // apart give 40, rows 30 apart give 25. Lines of different span thus tend not to run on
        // top of each other.
        const qreal d = qMax<qreal>(25, std::abs(startTop - endTop) / 2);
        path.points[0] = p1;
        path.points[1] = QPointF(p1.x() + d, sY);
        path.points[2] = QPointF(p4.x() + d, eY);
        path.points[3] = p4;
        path.arrowheads.append({p4, p4.x() >= end->centerX()});
        return path;
    }
    const int kind = line.kind();
    // A second head marks the "many" side: kind 0 has none, kind 1 has one at the end, kind 2 one
    // at both ends.
    const bool doubleAtEnd = kind == 1 || kind == 2;
    // The line leaves the start box on the side facing the end box. Equal centres fall to the
    // other branch, from the left of the start to the right of the end.
    if (end->centerX() > start->centerX()) {
        p1 = QPointF(s.right(), sY);
        p4 = QPointF(e.left(), eY);
        path.arrowheads.append({p4, true});
        if (doubleAtEnd)
            path.arrowheads.append({QPointF(p4.x() - 5, eY), true});
        // A line that ends in its table has no heads at its start, whatever its kind.
        if (!line.endsInTable()) {
            path.arrowheads.append({p1, false});
            if (kind == 2)
                path.arrowheads.append({QPointF(p1.x() + 5, sY), false});
        }
    } else {
        p1 = QPointF(s.left(), sY);
        p4 = QPointF(e.right(), eY);
        path.arrowheads.append({p4, false});
        if (doubleAtEnd)
            path.arrowheads.append({QPointF(p4.x() + 5, eY), false});
        if (!line.endsInTable()) {
            path.arrowheads.append({p1, true});
            if (kind == 2)
                path.arrowheads.append({QPointF(p1.x() - 5, sY), true});
        }
    }
    // The upright part stands halfway between the ends: from x 170 to x 300 the line turns at 235.
    const qreal m = (p1.x() + p4.x()) / 2;
    path.points[0] = p1;
    path.points[1] = QPointF(m, sY);
    path.points[2] = QPointF(m, eY);
    path.points[3] = p4;
    return path;
}

// Tests the three segments with a tolerance across the line: one at y 100 is hit from 98 up to,
// but not including, 103. Only level and upright segments are tested, so a slanted one, as between
// two boxes of the same table at different x, is not hit.
bool DVRelationshipsView::pathHitsPoint(const LinePath& path, const QPointF& p)
{
    if (!path.drawable)
        return false;
    for (int i = 0; i < 3; ++i) {
        const QPointF a = path.points[i], b = path.points[i + 1];
        if (a == b)
            continue;
        // Exact comparison works because pathForLine() puts the very same value in both points of
        // a straight segment.
        if (a.y() == b.y()) {
            if (p.x() >= qMin(a.x(), b.x()) && p.x() < qMax(a.x(), b.x()) && p.y() >= a.y() - 2 && p.y() < a.y() + 3)
                return true;
        } else if (a.x() == b.x()) {
            if (p.x() >= a.x() - 2 && p.x() < a.x() + 3 && p.y() >= qMin(a.y(), b.y()) && p.y() < qMax(a.y(), b.y()))
                return true;
        }
    }
    return false;
}

// Where lines overlap, the earliest in the list is chosen, although later ones are drawn over it.
int DVRelationshipsView::lineAtPoint(const QPointF& point) const
{
    for (int i = 0; i < lines_.size(); ++i)
        if (pathHitsPoint(pathForLine(*lines_.at(i)), point))
            return i;
    return -1;
}

// An open head of two arms, given as arm, tip, arm for one polyline. The arms lie behind the tip,
// so a head pointing right has them at smaller x.
QList<QPointF> DVRelationshipsView::arrowheadStrokes(const Arrowhead& head)
{
    const QPointF tip(head.at.x() + 0.5, head.at.y() - 0.5);
    const qreal back = head.pointsRight ? -kArrowLength : kArrowLength;
    return {QPointF(tip.x() + back, tip.y() - kArrowHalfWidth), tip, QPointF(tip.x() + back, tip.y() + kArrowHalfWidth)};
}

// ---- Drawing -----------------------------------------------------------------------------------

void DVRelationshipsView::drawBox(QPainter& painter, DVRelationshipsBox& box)
{
    const QRectF r = box.rect();
    painter.setOpacity(0.88);
    drawNinePart(painter, r);
    // Opacity applies to all that follows, so it is put back before the text, which must be solid.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(DVRelationshipsBox::titleFont());
    painter.setPen(Qt::white);
    // drawText() takes the baseline, not the top of the text; adding the ascent turns a row's top
    // into its baseline.
    const qreal titleAscent = QFontMetricsF(DVRelationshipsBox::titleFont()).ascent();
    painter.drawText(QPointF(r.x() + 4, r.y() + 1 + titleAscent), box.tableName());
    painter.setFont(DVRelationshipsBox::fieldFont());
    painter.setPen(Qt::black);
    const qreal fieldAscent = QFontMetricsF(DVRelationshipsBox::fieldFont()).ascent();
    const QStringList names = box.fieldNames();
    for (int i = 0; i < names.size(); ++i)
        painter.drawText(QPointF(r.x() + 7, r.y() + DVRelationshipsBox::kRowTop + DVRelationshipsBox::kRowHeight * i + fieldAscent),
                         names.at(i));
}

// Paints back to front: white, grid, boxes, the line being drawn, then the finished lines, which
// therefore run over the boxes. The painter's state is restored at the end.
void DVRelationshipsView::drawDiagram(QPainter& painter, const QRectF& dirty)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(dirty, Qt::white);

    // Grid every 10 units, every 7th line darker.
    const int columns = int(std::ceil(width() / kGrid));
    const int rows = int(std::ceil(height() / kGrid));
    // Two passes, so that the darker lines lie over the lighter ones where they cross.
    for (int pass = 0; pass < 2; ++pass) {
        const bool major = pass == 1;
        const QColor colour = major ? kMajorGrid : kMinorGrid;
        for (int i = 1; i <= columns; ++i)
            if ((i % 7 == 0) == major)
                painter.fillRect(QRectF(kGrid * i, 0, 1, height()), colour);
        for (int i = 1; i <= rows; ++i)
            if ((i % 7 == 0) == major)
                painter.fillRect(QRectF(0, kGrid * i, width(), 1), colour);
    }

    for (const BoxRef& box : std::as_const(boxes_))
        if (box->rect().intersects(dirty))
            drawBox(painter, *box);

    QPen pen(Qt::black, 1);
    // The pen is captured by reference: the colour set for each line further down takes effect in
    // both helpers. Lines are drawn without smoothing to stay sharp, the slanted arms of the heads
    // with it.
    auto stroke = [&](const QPointF* points, int count) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.drawPolyline(points, count);
    };
    auto drawHead = [&](const Arrowhead& head) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(pen);
        const QList<QPointF> arms = arrowheadStrokes(head);
        painter.drawPolyline(arms.constData(), int(arms.size()));
    };

    // The line being drawn follows the pointer.
    if (creatingLine_ && pointerMoved_ && startBox_) {
        const QPointF pointer = currentPoint_;
        // The line leaves from whichever side of the box faces the pointer, and changes sides as
        // the pointer crosses the centre. Only the height of startPoint_ is used.
        const QPointF start(startBox_->centerX() > pointer.x() ? startBox_->rect().left() : startBox_->rect().right(),
                            startPoint_.y());
        const qreal m = (start.x() + pointer.x()) / 2;
        const QPointF band[4] = {start, QPointF(m, start.y()), QPointF(m, pointer.y()), pointer};
        stroke(band, 4);
        if (band[1] != band[2])
            drawHead({pointer, pointer.x() >= startBox_->centerX()});
    }

    for (int i = 0; i < lines_.size(); ++i) {
        const LinePath path = pathForLine(*lines_.at(i));
        if (!path.drawable)
            continue;
        pen.setColor(i == selectedLineIndex_ ? kSelected : QColor(Qt::black));
        stroke(path.points, 4);
        for (const Arrowhead& head : path.arrowheads)
            drawHead(head);
    }
    painter.restore();
}

void DVRelationshipsView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawDiagram(painter, event->rect());
}

void DVRelationshipsView::resizeEvent(QResizeEvent* event)
{
    DVIdentifiedView::resizeEvent(event);
    const QSize old = event->oldSize();
    // The first resize has no valid old size and does not count as shrinking, so stored positions
    // are kept then.
    resizing_ = old.isValid() && (event->size().width() < old.width() || event->size().height() < old.height());
    // The pane has to move first, because pullInside() takes its right limit from the pane's
    // position. Boxes pulled in are not stored here; the next commit includes them.
    placeOptionsPane();
    // A smaller view pulls every box back inside once.
    if (resizing_) {
        for (const BoxRef& box : std::as_const(boxes_))
            pullInside(*box);
        resizing_ = false;
    }
}

// ---- Mouse and keys ----------------------------------------------------------------------------

void DVRelationshipsView::mouseDownAt(const QPointF& point)
{
    // Presses on the pane's strip are not the diagram's. For the rest, a header comes first and
    // starts a drag, then a field row, which begins a line, and last a line is looked for.
    if (point.x() >= width() - (options_ ? options_->paneWidth() : 0))
        return;
    startBox_ = nullptr;
    startFieldIndex_ = -1;
    pointerMoved_ = false;
    dragMoved_ = false;

    for (int i = 0; i < boxes_.size(); ++i) {
        if (!DVRelationshipsContains(boxes_.at(i)->headerRect(), point))
            continue;
        BoxRef box = boxes_.takeAt(i);
        // Moving the box to the end of the list draws it on top. The local reference keeps it
        // alive meanwhile, so lines that point at it stay valid.
        boxes_.append(box);
        draggingBoxIndex_ = int(boxes_.size()) - 1;
        // The offset keeps the box from jumping to the pointer. Box at (100, 50), press at (110,
        // 55): the offset is (-10, -5), and dragging to (210, 155) puts the box at (200, 150).
        difference_ = box->origin() - point;
        update();
        return;
    }

    for (const BoxRef& box : std::as_const(boxes_)) {
        if (!DVRelationshipsContains(box->bodyRect(), point))
            continue;
        const QStringList fields = database_ ? database_->relationshipNamesForTable(box->tableName()) : QStringList();
        for (int row = 0; row < box->fieldNames().size(); ++row) {
            if (!DVRelationshipsContains(box->fieldRect(row), point))
                continue;
            // A row without a matching relationship field begins no line.
            if (row < fields.size()) {
                startPoint_ = QPointF(box->rect().right(), box->fieldRect(row).top() + 7.5);
                creatingLine_ = true;
                startTable_ = box->tableName();
                startField_ = fields.at(row);
                startBox_ = box.get();
                startFieldIndex_ = row;
            }
            break;
        }
        // Only the first box whose body holds the point is asked, even if the press fell between
        // its rows.
        break;
    }

    // Reached after a press on a field as well. With no line under the point, the selection is
    // cleared.
    selectLine(lineAtPoint(point));
}

void DVRelationshipsView::mouseDraggedTo(const QPointF& point)
{
    if (draggingBoxIndex_ >= 0 && draggingBoxIndex_ < boxes_.size()) {
        DVRelationshipsBox& box = *boxes_.at(draggingBoxIndex_);
        const QPointF before = box.origin();
        // Taken before the box moves, as the lines' paths follow from the box's present place.
        const QRectF oldArea = areaOfBoxAndItsLines(box);
        box.setOrigin(point + difference_);
        // Limited before the comparison below, so pushing a box against an edge it already touches
        // is not a change.
        pullInside(box);
        const bool wasDrawing = creatingLine_;
        creatingLine_ = false;
        // One change per drag, not one per movement of the pointer.
        if (!dragMoved_ && box.origin() != before) {
            // Also tells mouseUp() that there is a new position to store.
            dragMoved_ = true;
            markChanged();
        }
        // Only the box and its lines, where they were and where they are, are drawn again.
        if (wasDrawing)
            update();
        else if (box.origin() != before)
            update((oldArea | areaOfBoxAndItsLines(box)).toAlignedRect());
    } else if (creatingLine_) {
        currentPoint_ = point;
        pointerMoved_ = true;
        update();
    }
}

// Ends a drag or a line being drawn. The document is written here, once, and not while the pointer
// moves.
void DVRelationshipsView::mouseUp()
{
    // Read before the state is reset. Requiring movement keeps a plain click on a field from
    // making a line.
    const bool drawing = creatingLine_ && draggingBoxIndex_ < 0 && pointerMoved_;
    creatingLine_ = false;
    bool added = false;
    if (drawing) {
        const QPointF point = currentPoint_;
        for (const BoxRef& box : std::as_const(boxes_)) {
            if (DVRelationshipsContains(box->bodyRect(), point)) {
                for (int row = 0; row < box->fieldNames().size(); ++row)
                    if (DVRelationshipsContains(box->fieldRect(row), point)) {
                        // The break leaves only the row loop, so overlapping boxes are still
                        // tried. They cannot add a second line, since the new one already uses the
                        // start field and checkLine() refuses another.
                        added = makeLineTo(box.get(), row) || added;
                        break;
                    }
            } else if (DVRelationshipsContains(box->headerRect(), point)) {
                // Dropping on a header ends the line in the table itself.
                if (makeLineTo(box.get(), -1)) {
                    added = true;
                    break;
                }
            }
        }
    }
    // Has to be worked out before the members it reads are cleared.
    const bool moved = draggingBoxIndex_ >= 0 && dragMoved_;
    startTable_.clear();
    startField_.clear();
    // Dropped before the commit below, which may replace every box.
    startBox_ = nullptr;
    startPoint_ = currentPoint_ = QPointF();
    pointerMoved_ = false;
    draggingBoxIndex_ = -1;
    dragMoved_ = false;
    if (added)
        diagramDidChange();
    else if (moved)
        cleanUp();  // already marked changed when the drag began moving
    update();
}

void DVRelationshipsView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons do not touch the selection, so a right click leaves the selected line for
        // the context menu's delete command.
        DVIdentifiedView::mousePressEvent(event);
        return;
    }
    // Brings the keyboard here, so that Delete and Backspace reach keyPressEvent().
    setFocus(Qt::MouseFocusReason);
    mouseDownAt(event->position());
}

void DVRelationshipsView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the set of held buttons is tested instead.
    if (event->buttons() & Qt::LeftButton)
        mouseDraggedTo(event->position());
}

void DVRelationshipsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp();
}

void DVRelationshipsView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelectedLine();
        // The keys are taken even when no line is selected and nothing is deleted.
        event->accept();
        return;
    }
    DVIdentifiedView::keyPressEvent(event);
}

void DVRelationshipsView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("Add Tables…"), this, &DVRelationshipsView::showTableChooser);
    QAction* remove = menu.addAction(tr("Delete Relationship"), this, &DVRelationshipsView::deleteSelectedLine);
    // The command acts on the selected line, not on whatever lies under the pointer.
    remove->setEnabled(selectedLine() != nullptr);
    const KTWorkHold hold(this);  // the diagram and its tab stay while the menu is open
    menu.exec(event->globalPos());
}

// ---- Table chooser -----------------------------------------------------------------------------

int DVRelationshipsView::numberOfRowsInTableView() const
{
    return database_ ? int(database_->tablesList().size()) : 0;
}

QVariant DVRelationshipsView::objectValue(const QString& column, int row) const
{
    // A row without a mark reads as off, which covers tables made since the marks were last sized.
    if (column == kOnOff)
        return row >= 0 && row < editSheetOnOffState_.size() ? QVariant(editSheetOnOffState_.at(row)) : QVariant(false);
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    return row >= 0 && row < tables.size() ? QVariant(tables.at(row)) : QVariant();
}

void DVRelationshipsView::setObjectValue(const QVariant& value, const QString& column, int row)
{
    if (column != kOnOff)
        return;
    const int tables = numberOfRowsInTableView();
    // Grows the list for tables added since the last build(); existing marks stay and new ones are
    // off.
    if (editSheetOnOffState_.size() < tables)
        editSheetOnOffState_.resize(tables, false);
    if (row >= 0 && row < editSheetOnOffState_.size())
        editSheetOnOffState_[row] = KTVariantIsTrue(value);
}

void DVRelationshipsView::showTableChooser()
{
    // A sheet dismissed with Escape does not pass through closeTableChooser() and may still exist
    // here.
    delete editTablesSheet_;
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("editTablesSheet"));
    sheet->setWindowTitle(tr("Add Tables"));
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    editTablesTableView_ = new QTableWidget(numberOfRowsInTableView(), 2, sheet);
    editTablesTableView_->horizontalHeader()->hide();
    editTablesTableView_->verticalHeader()->hide();
    editTablesTableView_->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        auto* mark = new QTableWidgetItem;
        // The user can tick the item but not edit its text or select it.
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        mark->setCheckState(KTVariantIsTrue(objectValue(kOnOff, row)) ? Qt::Checked : Qt::Unchecked);
        editTablesTableView_->setItem(row, 0, mark);
        auto* name = new QTableWidgetItem(objectValue(QStringLiteral("Name"), row).toString());
        name->setFlags(Qt::ItemIsEnabled);
        editTablesTableView_->setItem(row, 1, name);
    }
    editTablesTableView_->resizeColumnToContents(0);
    // Connected after the rows are filled, so that setting the first check states is not reported
    // as a choice. Each tick goes straight to editSheetOnOffState_.
    connect(editTablesTableView_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            setObjectValue(item->checkState() == Qt::Checked, kOnOff, item->row());
    });
    layout->addWidget(editTablesTableView_);
    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* all = buttons->addButton(tr("Add All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Ok);
    connect(all, &QPushButton::clicked, this, &DVRelationshipsView::editAllButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &DVRelationshipsView::editOKButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &DVRelationshipsView::editCancelButton);
    layout->addWidget(buttons);
    editTablesSheet_ = sheet;
    sheet->resize(300, 360);
    // open() returns at once. The choice arrives later through the three button slots.
    sheet->open();
}

void DVRelationshipsView::closeTableChooser()
{
    if (editTablesSheet_) {
        // This runs from a click on one of the sheet's own buttons, so the sheet is hidden now and
        // destroyed only when control is back in the event loop.
        editTablesSheet_->hide();
        editTablesSheet_->deleteLater();
    }
    // The table view is a child of the sheet and goes with it.
    editTablesTableView_ = nullptr;
}

void DVRelationshipsView::editOKButton()
{
    // The sheet can go first, since the marks live in this view and not in its items.
    closeTableChooser();
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    int k = 0;
    // Both limits are needed: the table list may have changed length since the marks were sized.
    for (int i = 0; i < tables.size() && i < editSheetOnOffState_.size(); ++i) {
        if (!editSheetOnOffState_.at(i))
            continue;
        ++k;
        // A ticked table gets a further box even if it already has one.
        auto box = std::make_shared<DVRelationshipsBox>(tables.at(i), database_, QPointF());
        // k is already 1 for the first ticked table, so its fallback place is one step in: in a
        // view 600 high, a box 100 high would go to (20, 460).
        placeNewBox(*box, QPointF(20.0 * k, height() - 20 - box->rect().height() - 20.0 * k));
        boxes_.append(box);
    }
    // With nothing ticked, the document is neither marked changed nor written.
    if (k > 0)
        diagramDidChange();
    update();
}

void DVRelationshipsView::editAllButton()
{
    closeTableChooser();
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    // Adds a box for every table, whatever the marks say and whether or not it already has one.
    for (int i = 0; i < tables.size(); ++i) {
        auto box = std::make_shared<DVRelationshipsBox>(tables.at(i), database_, QPointF());
        placeNewBox(*box, QPointF(20.0 * i, height() - 20 - box->rect().height() - 20.0 * i));
        boxes_.append(box);
    }
    if (!tables.isEmpty())
        diagramDidChange();
    update();
}

void DVRelationshipsView::editCancelButton()
{
    // The marks are not cleared, so they show again the next time the chooser opens unless build()
    // has run.
    closeTableChooser();
}
