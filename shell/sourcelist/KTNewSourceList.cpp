/*
 * Shows a two-level outline of headings and the records under them, and turns clicks and drags on
 * it into calls on the document and an info controller. Flat row numbers tie it together: hover
 * and press are kept as rows, worked out from model indexes and turned back into them when used. A
 * press is either handled by the list itself, in the strip at the right edge or on a button
 * record, or left to QTreeView. A dragged row travels as a property list with a type and a name,
 * and the drop finds the record again by that name in the receiving document's lists.
 */
#include "shell/sourcelist/KTNewSourceList.h"
#include "platform/KTWorkHold.h"

#include "core/util/DVListFunctions.h"
#include "core/util/NSArray_ItemGetting.h"
#include "core/util/NSMutableArray_Additions.h"
#include "platform/KTImage.h"
#include "platform/KTTargetAction.h"
#include "shell/sourcelist/KTNewSourceListButtonCell.h"
#include "shell/sourcelist/KTNewSourceListCell.h"
#include "shell/sourcelist/KTNewSourceListGroupItem.h"
#include "shell/sourcelist/KTNewSourceListNormalGroup.h"
#include "shell/sourcelist/KTNewSourceListRootGroup.h"
#include "shell/sourcelist/KTSourceListDocument.h"
#include "shell/sourcelist/KTSourceListInfoController.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <cmath>
#include <plist/plist.h>

// The one data format of a row drag. writeItems stores under it, and dragEnterEvent and
// payloadFromMimeData turn away data that lacks it, so all three depend on the same string.
const QString KTNewSourceList_ReorderType = QStringLiteral("dragdrop.net.quarnel.kelto.sourcelist.reorder");

namespace {

// Width in points of the zone at the right edge of a row where a press goes to the row's own
// button instead of selecting the row. Hover, press and release all measure against it.
const double kStripWidth = 18;

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b, 1); }
QColor grey(double w) { return QColor::fromRgbF(w, w, w, 1); }

// Draws each row through the list's cells, after the list has set their inputs.
class RowDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so the delegate goes with it and list_ stays valid for
    // the delegate's whole life.
    explicit RowDelegate(KTNewSourceList* list)
        : QStyledItemDelegate(list)
        , list_(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const KTNewSourceListModel::Item item = list_->listModel()->itemAt(index);
        // Rows use the whole width of the list, whatever their indentation.
        const QRectF frame(0, option.rect.y(), list_->viewport()->width(), option.rect.height());
        // The cells get the painter directly, so its state is saved here and put back at the end;
        // a pen or font left by one row would otherwise carry over to the next.
        painter->save();
        if (item.isButtonRecord()) {
            KTNewSourceListButtonCell cell(item.record().string(KTNewSourceList_Type));
            // The tag is the row of the heading above the button record, not the button's own row.
            // With the heading at row 4 and the button at row 7, the tag is 4.
            cell.setTag(list_->rowForItem(index.parent()));
            cell.drawWithFrame(*painter, frame.adjusted(12, 0, 0, 0), list_);
        } else {
            KTNewSourceListCell cell;
            list_->prepareCell(cell, index);
            // An item that is a group is drawn inset by 8 points from the left and 4 from the top;
            // a record gets the full frame and places its own content.
            const bool heading = item.group != nullptr;
            cell.drawWithFrame(*painter, heading ? frame.adjusted(8, 4, 0, 0) : frame, list_);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Headings are 26 points high and the rows under them 20, which is why the constructor
        // turns uniform row heights off. The width of 100 has no effect on the drawing, as paint
        // takes the width of the viewport.
        return QSize(100, index.parent().isValid() ? 20 : 26);
    }

private:
    KTNewSourceList* list_;
};

// Builds the dictionary a row drag carries. The dictionary takes over the two string nodes, so the
// caller frees only the returned dictionary, with plist_free.
plist_t makePayload(const QString& type, const QString& name)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Type", plist_new_string(type.toUtf8().constData()));
    plist_dict_set_item(dict, "Name", plist_new_string(name.toUtf8().constData()));
    return dict;
}

// Reads one string out of a property list dictionary. A missing key and a value of another type
// both set found to false, so that a caller can tell them from a string that is present but empty.
QString plistString(plist_t dict, const char* key, bool* found)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        *found = false;
        return QString();
    }
    char* value = nullptr;
    // The library hands out its own copy of the text, which has to be freed here once it is
    // converted. The node itself still belongs to the dictionary and must not be freed.
    plist_get_string_val(node, &value);
    const QString text = QString::fromUtf8(value ? value : "");
    free(value);
    *found = true;
    return text;
}

}  // namespace

KTNewSourceList::KTNewSourceList(QWidget* parent)
    : QTreeView(parent)
{
    model_ = new KTNewSourceListModel(this);
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    // What the interface layout set up once.
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setAnimated(false);
    // Without tracking, Qt sends move events only while a button is down, and the hover state kept
    // by mouseMoved would not follow the pointer.
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    // The same colour as in the style sheet below: 221, 228, 235 is dd, e4, eb in hexadecimal.
    // Change both together.
    pal.setColor(QPalette::Base, QColor(221, 228, 235));
    pal.setColor(QPalette::Window, QColor(221, 228, 235));
    setPalette(pal);
    setStyleSheet(QStringLiteral("KTNewSourceList { background: #dde4eb; border: none; }"));
}

KTNewSourceList::~KTNewSourceList() = default;

// ---- tree ------------------------------------------------------------------------------------

void KTNewSourceList::reloadData()
{
    // Keep the expanded headings expanded across the reset.
    QList<KTNewSourceListGroup*> expanded;
    // The reset in the model invalidates indexes and closes the branches, so what is open is
    // remembered by group pointer, not by index, and looked up again afterwards.
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QModelIndex idx = model_->index(i, 0);
        if (isExpanded(idx))
            expanded << model_->itemAt(idx).group;
    }
    const int selected = selectedRow();
    Q_UNUSED(selected);
    model_->reloadData();
    for (KTNewSourceListGroup* g : expanded) {
        const QModelIndex idx = model_->indexOfHeading(g);
        // A heading that is gone after the reload has no valid index, and one that lost its last
        // record has nothing to open; both are passed over.
        if (idx.isValid() && model_->hasChildren(idx))
            setExpanded(idx, true);
    }
    viewport()->update();
}

void KTNewSourceList::expandAll()
{
    for (int i = 0; i < model_->rowCount(); ++i)
        setItem(model_->index(i, 0), true);
}

// Opens or closes one heading, depending on the flag. An invalid index or a heading without
// children is left as it is, for closing as well as for opening.
void KTNewSourceList::setItem(const QModelIndex& item, bool expandable)
{
    // Only a group with at least one child is expandable.
    if (!item.isValid() || !model_->hasChildren(item))
        return;
    setExpanded(item, expandable);
}

void KTNewSourceList::setRootWithPattern(const QString& pattern, bool expanded)
{
    const auto headings = model_->headings();
    if (headings.isEmpty())
        return;
    for (KTNewSourceListRootGroup* heading : headings) {
        // Only the first heading whose normal name matches is changed; the search stops there even
        // if the pattern would fit a later one.
        if (DVIsCaseInsensitiveLike(heading->normalName(), pattern)) {
            setItem(model_->indexOfHeading(heading), expanded);
            return;
        }
    }
}

// Names the kind of object a row stands for, as handed to the document with a click. The tests run
// from the outside in: the root heading above the row decides first, then the row being a root
// heading itself, then any other group, and last an alias, which reports the type of the record it
// refers to. An empty string means no such row or none of these cases.
QString KTNewSourceList::typeOfRow(int row) const
{
    const QModelIndex index = itemAtRow(row);
    if (!index.isValid())
        return QString();
    const KTNewSourceListModel::Item item = model_->itemAt(index);
    if (auto* root = dynamic_cast<KTNewSourceListRootGroup*>(item.parent))
        return root->normalName();
    if (auto* root = dynamic_cast<KTNewSourceListRootGroup*>(item.group))
        return root->normalName();
    if (item.group)
        return QStringLiteral("Groups");
    if (item.value.metaType() == QMetaType::fromType<KTNewSourceListGroupItemRef>()) {
        const auto alias = item.value.value<KTNewSourceListGroupItemRef>();
        return alias ? alias->type() : QString();
    }
    return QString();
}

// True for top-level rows, which have no parent index; false for records and for a row that does
// not exist.
bool KTNewSourceList::rowIndexIsBig(int row) const
{
    const QModelIndex index = itemAtRow(row);
    return index.isValid() && !index.parent().isValid();
}

// Picks the most specific icon there is: the group's own, then the alias's, then the one the
// parent gives to its children. Each step falls through when its image is null, and the result is
// a null pixmap when none of them has one.
QPixmap KTNewSourceList::imageForItem(const QModelIndex& index) const
{
    const KTNewSourceListModel::Item item = model_->itemAt(index);
    if (item.group && !item.group->childImage().isNull())
        return item.group->childImage();
    if (item.value.metaType() == QMetaType::fromType<KTNewSourceListGroupItemRef>()) {
        const auto alias = item.value.value<KTNewSourceListGroupItemRef>();
        if (alias && !alias->childImage().isNull())
            return alias->childImage();
    }
    if (item.parent && !item.parent->childImage().isNull())
        return item.parent->childImage();
    return QPixmap();
}

QPixmap KTNewSourceList::whiteImageForItem(const QModelIndex& index) const
{
    const KTNewSourceListModel::Item item = model_->itemAt(index);
    if (item.group && !item.group->whiteImage().isNull())
        return item.group->whiteImage();
    if (item.value.metaType() == QMetaType::fromType<KTNewSourceListGroupItemRef>()) {
        const auto alias = item.value.value<KTNewSourceListGroupItemRef>();
        if (alias && !alias->whiteImage().isNull())
            return alias->whiteImage();
    }
    if (item.parent && !item.parent->whiteImage().isNull())
        return item.parent->whiteImage();
    // Without any white variant the ordinary icon is used, so the result is null only when
    // imageForItem finds nothing either.
    return imageForItem(index);
}

// Rows count the headings and the records of the expanded ones, worked out from the headings
// alone: a row's place costs the number of headings, never the number of records above it.
int KTNewSourceList::numberOfRows() const
{
    int n = 0;
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QModelIndex heading = model_->index(i, 0);
        n += 1 + (isExpanded(heading) ? model_->rowCount(heading) : 0);
    }
    return n;
}

// Walks the headings and uses up the row number on the way. With A open on 3 records and B open on
// 2, row 5 becomes 4 after A's heading, then 1 after A's records; B's heading takes it to 0, which
// is B's first record. A row past the end gives an invalid index.
QModelIndex KTNewSourceList::itemAtRow(int row) const
{
    if (row < 0)
        return QModelIndex();
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QModelIndex heading = model_->index(i, 0);
        if (row == 0)
            return heading;
        --row;
        const int children = isExpanded(heading) ? model_->rowCount(heading) : 0;
        if (row < children)
            return model_->index(row, 0, heading);
        row -= children;
    }
    return QModelIndex();
}

// The inverse of itemAtRow, and it must count rows the same way. With A open on 3 records and B
// open on 2, B's first record is 4 rows for A, plus 1 for B's heading, plus 0, which is row 5.
int KTNewSourceList::rowForItem(const QModelIndex& item) const
{
    if (!item.isValid() || item.model() != model_)
        return -1;
    const QModelIndex heading = item.parent().isValid() ? item.parent() : item;
    // A record under a closed heading takes up no row, so it has no number.
    if (item != heading && !isExpanded(heading))
        return -1;
    int r = 0;
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QModelIndex at = model_->index(i, 0);
        if (at == heading)
            return item == heading ? r : r + 1 + item.row();
        r += 1 + (isExpanded(at) ? model_->rowCount(at) : 0);
    }
    return -1;
}

int KTNewSourceList::levelForRow(int row) const
{
    const QModelIndex index = itemAtRow(row);
    if (!index.isValid())
        return -1;
    return index.parent().isValid() ? 1 : 0;
}

QRect KTNewSourceList::rectOfRow(int row) const
{
    const QModelIndex index = itemAtRow(row);
    if (!index.isValid())
        return QRect();
    const QRect r = visualRect(index);
    // The tree's own rectangle is widened to the whole viewport, as the rows are drawn. It is in
    // viewport coordinates and so moves with scrolling; do not keep it across events.
    return QRect(0, r.y(), viewport()->width(), r.height());
}

int KTNewSourceList::rowAtPoint(const QPoint& point) const
{
    // The x position is pulled into the viewport first, so a point beside a row still finds that
    // row while a drag strays off sideways. The y position is not, so points above or below the
    // rows give -1.
    const QModelIndex index = indexAt(QPoint(qBound(0, point.x(), qMax(0, viewport()->width() - 1)), point.y()));
    return rowForItem(index);
}

int KTNewSourceList::selectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // A selected record whose heading has been closed has no row either, so -1 does not prove that
    // the selection is empty.
    return rows.isEmpty() ? -1 : rowForItem(rows.first());
}

void KTNewSourceList::selectRow(int row)
{
    const QModelIndex index = itemAtRow(row);
    // A row that does not exist, or that the model does not allow to be selected, clears the
    // selection rather than leaving the old one standing.
    if (!index.isValid() || !(model_->flags(index) & Qt::ItemIsSelectable)) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- cells -----------------------------------------------------------------------------------

void KTNewSourceList::prepareCell(KTNewSourceListCell& cell, const QModelIndex& index)
{
    const KTNewSourceListModel::Item item = model_->itemAt(index);
    const int row = rowForItem(index);
    cell.setStringValue(model_->displayedValue(item));
    // This has to be set before the button state at the end, which reads it back for rows that are
    // neither pressed nor hovered.
    cell.setIsHighlighted(row != -1 && row == selectedRow());
    if (auto* heading = dynamic_cast<KTNewSourceListRootGroup*>(item.group)) {
        cell.setLabel(KTSourceListLabelNA);
        cell.setHasAddButton(heading->hasAddButton());
    } else if (item.group) {
        cell.setLabel(KTSourceListLabelNA);
        cell.setHasAddButton(false);
    } else {
        cell.setTableView(this);
        cell.setLabel(KTSourceListLabelClear);
        const QPixmap image = imageForItem(index);
        if (!image.isNull())
            cell.setImage(image);
        QVariant label;
        const KTDict record = item.record();
        if (!record.isNull())
            label = record.value(QStringLiteral("Meta: Label"));
        else if (item.value.metaType() == QMetaType::fromType<KTNewSourceListGroupItemRef>())
            label = item.value.value<KTNewSourceListGroupItemRef>()->objectForKey(QStringLiteral("Meta: Label"));
        // The label set above stays in force when the record or alias carries no label of its own.
        if (label.isValid())
            cell.setLabel(label.toString());
    }
    QFont f = font();
    f.setPixelSize(11);
    cell.setFont(f);
    // The pressed row gets 2 while the pointer is on its strip and -1 once it has left. With no
    // press under way, the hovered row gets -1 with the pointer on the strip and 1 elsewhere. Any
    // other row gets 1 when selected and 0 when not, and so do rows passed over while another one
    // is held down.
    int state = 0;
    if (row == mouseDownRow_ && row != -1)
        state = mouseDownRow_ == mouseOverRow_ ? 2 : -1;
    else if (row == mouseOverRow_ && row != -1 && mouseDownRow_ == -1)
        state = mouseOverActualCircle_ ? -1 : 1;
    else
        state = cell.isHighlighted() ? 1 : 0;
    cell.setActionButtonState(state);
}

// Paints the selected row in one of three colour sets: list focused in the active window, window
// active with the focus elsewhere, window inactive. The clip rectangle is not used; the place
// comes from the selected row.
void KTNewSourceList::highlightSelectionInClipRect(QPainter& p, const QRectF&)
{
    const int row = selectedRow();
    if (row == -1)
        return;
    const QRectF r = rectOfRow(row);
    const bool main = window()->isActiveWindow();
    const bool key = main && hasFocus();
    QColor line, top, bottom;
    if (key) {
        line = rgb(0.26, 0.51, 0.79);
        top = rgb(0.35, 0.58, 0.84);
        bottom = rgb(0.05, 0.33, 0.67);
    } else if (main) {
        line = rgb(0.57, 0.63, 0.76);
        top = rgb(0.63, 0.70, 0.82);
        bottom = rgb(0.43, 0.51, 0.67);
    } else {
        line = grey(0.59);
        top = grey(0.71);
        bottom = grey(0.54);
    }
    p.fillRect(QRectF(r.x(), r.y(), r.width(), 1), line);
    // The first point of the height is the line drawn above, and the gradient takes the rest: in a
    // row of 20 points, 1 and 19.
    const QRectF body(r.x(), r.y() + 1, r.width(), r.height() - 1);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(body, g);
}

void KTNewSourceList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    // QTreeView would paint the style's own selection, focus and hover look for these flags, on
    // top of the background drawn here.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (selected) {
        // A labelled selected row paints the selection inside its label instead.
        const KTDict record = model_->itemAt(index).record();
        const QString label = record.string(QStringLiteral("Meta: Label"));
        if (label.isEmpty() || label == KTSourceListLabelClear) {
            painter->save();
            // This must come before the base class call at the end, which paints the row's content
            // over it. The cast is needed because drawRow is const and the highlight method is
            // not.
            const_cast<KTNewSourceList*>(this)->highlightSelectionInClipRect(*painter, opt.rect);
            painter->restore();
        }
    }
    QTreeView::drawRow(painter, opt, index);
}

void KTNewSourceList::drawBranches(QPainter*, const QRect&, const QModelIndex&) const
{
    // No disclosure triangles: headings open and close as the document decides.
}

// ---- mouse -----------------------------------------------------------------------------------

QRectF KTNewSourceList::stripOfRow(int row) const
{
    const QRect r = rectOfRow(row);
    if (r.isNull())
        return QRectF();
    // The area shares its right edge with the viewport, whatever the width of the row's content.
    // In a viewport 200 wide it starts at x 182.
    return QRectF(viewport()->width() - kStripWidth, r.y(), kStripWidth, r.height());
}

bool KTNewSourceList::pointInStrip(const QPoint& point, int row) const
{
    return row != -1 && stripOfRow(row).contains(point);
}

// Forgets any press or hover from before the list was last hidden; its rows may be others by the
// time it is shown again.
void KTNewSourceList::viewDidMoveToWindow()
{
    mouseDownRow_ = -1;
    mouseOverRow_ = -1;
}

void KTNewSourceList::showEvent(QShowEvent* event)
{
    viewDidMoveToWindow();
    QTreeView::showEvent(event);
}

void KTNewSourceList::changeEvent(QEvent* event)
{
    // The selection colours depend on whether the window is active, and on the focus too, so the
    // focus handlers below repaint as well.
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
    QTreeView::changeEvent(event);
}

void KTNewSourceList::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void KTNewSourceList::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// Works out which row is hovered and whether the pointer is over its strip, and repaints only when
// one of the two has changed, since it runs on each move of the mouse.
void KTNewSourceList::mouseMoved(const QPoint& point)
{
    const int oldRow = mouseOverRow_;
    const bool oldCircle = mouseOverActualCircle_;
    const double w = viewport()->width();
    if (!viewport()->rect().contains(point)) {
        mouseOverRow_ = -1;
        mouseOverActualCircle_ = false;
    } else {
        const int row = rowAtPoint(point);
        if (row != -1) {
            mouseOverRow_ = row;
            // Distance from the right edge. In a viewport 200 wide, x 190 gives 10, which is
            // inside the strip, and x 150 gives 50, which is not.
            const double d = w - point.x();
            mouseOverActualCircle_ = d < kStripWidth && d >= 0;
        }
    }
    if (oldRow != mouseOverRow_ || oldCircle != mouseOverActualCircle_)
        viewport()->update();
}

void KTNewSourceList::leaveEvent(QEvent* event)
{
    mouseOverRow_ = -1;
    mouseOverActualCircle_ = false;
    viewport()->update();
    QTreeView::leaveEvent(event);
}

// Sorts a press into one of three paths and records the choice in two flags, which the move and
// release handlers read. Both are cleared first, so a press whose release never arrived cannot
// affect this one.
void KTNewSourceList::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = rowAtPoint(point);
    pressHandledByList_ = false;
    buttonRowPressed_ = false;
    if (row != -1 && mouseOverRow_ != -1 && viewport()->width() - point.x() < kStripWidth) {
        // QTreeView does not see this press, so the selection stays as it is. clickedRow_ is not
        // touched either and still names the last ordinary click.
        mouseDownRow_ = row;
        pressHandledByList_ = true;
        viewport()->update();
        return;
    }
    // Also set to -1 for a press on the empty space under the rows, which action then reports to
    // the document with an empty type.
    clickedRow_ = row;
    if (row != -1 && model_->itemAt(itemAtRow(row)).isButtonRecord()) {
        buttonRowPressed_ = true;
        viewport()->update();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void KTNewSourceList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        mouseMoved(point);
        QTreeView::mouseMoveEvent(event);
        return;
    }
    if (pressHandledByList_) {
        if (mouseDownRow_ == -1)
            return;
        // During a strip press the hover row is either the pressed row or -1, the two cases
        // prepareCell tells apart to show the button as held or released.
        mouseOverRow_ = pointInStrip(point, mouseDownRow_) ? rowAtPoint(point) : -1;
        viewport()->update();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void KTNewSourceList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (pressHandledByList_) {
        // Cleared before the handlers run, so that mouse events arriving while they work are not
        // taken for part of this press.
        pressHandledByList_ = false;
        const int row = rowAtPoint(point);
        // The strip of the pressed row must also hold the release; letting go anywhere else
        // cancels the press. Because the point lies in that strip, row is the pressed row here.
        if (pointInStrip(point, mouseDownRow_)) {
            const KTNewSourceListModel::Item item = model_->itemAt(itemAtRow(row));
            // Root headings have an add button and records an action button. A group that is not a
            // root heading has neither, so nothing is called for it.
            if (dynamic_cast<KTNewSourceListRootGroup*>(item.group))
                inlineInlineAddButton(row);
            else if (!item.group)
                actionButton(row);
        }
        // Reset only after the handler has returned, so the row keeps its pressed look until then.
        // mouseMoved afterwards takes the hover state from where the pointer is now.
        mouseDownRow_ = -1;
        viewport()->update();
        mouseMoved(point);
        return;
    }
    if (buttonRowPressed_) {
        buttonRowPressed_ = false;
        // As with the strip, releasing on another row calls the button off.
        if (rowAtPoint(point) == clickedRow_)
            inlineNewButton(clickedRow_);
        viewport()->update();
        return;
    }
    // The tree finishes its own handling first, so the selection is settled when the document
    // hears of the click.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        action();
}

void KTNewSourceList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = rowAtPoint(point);
    if (row != -1 && viewport()->width() - point.x() < kStripWidth && mouseOverRow_ != -1) {
        // The second press of a quick pair on the strip counts as a press of its own, so fast
        // clicks on the button are not swallowed as a double click.
        mousePressEvent(event);
        return;
    }
    clickedRow_ = row;
    QTreeView::mouseDoubleClickEvent(event);
    // The release that ends the double click still reaches mouseReleaseEvent, so the document gets
    // an ordinary click for the same row after this.
    doubleAction();
}

// ---- actions ---------------------------------------------------------------------------------

void KTNewSourceList::action()
{
    // The document is reached only through this interface. When it is gone or does not offer it,
    // the click has no further effect.
    auto* receiver = dynamic_cast<KTSourceListClickReceiver*>(document_.data());
    if (!receiver)
        return;
    const int row = clickedRow_;
    receiver->outlineDidSelectRow(row, row == -1 ? QString() : typeOfRow(row));
}

void KTNewSourceList::doubleAction()
{
    auto* receiver = dynamic_cast<KTSourceListClickReceiver*>(document_.data());
    if (!receiver)
        return;
    const int row = clickedRow_;
    receiver->outlineDidDoubleClickOnRow(row, row == -1 ? QString() : typeOfRow(row));
}

void KTNewSourceList::actionButton(int row)
{
    if (row == -1)
        return;
    const QModelIndex index = itemAtRow(row);
    const KTNewSourceListModel::Item item = model_->itemAt(index);
    const KTDict record = item.record();
    // The name of the group directly above the row, which is not always a root heading.
    const QString kind = item.parent ? item.parent->name() : QString();
    if (auto* info = dynamic_cast<KTSourceListInfoController*>(infoController_.data())) {
        info->switchToMenu();
        info->showForView(this, rectOfRow(row), record, kind);
    }
}

void KTNewSourceList::inlineInlineAddButton(int row)
{
    if (row == -1)
        return;
    auto* heading = dynamic_cast<KTNewSourceListRootGroup*>(model_->itemAt(itemAtRow(row)).group);
    if (auto* info = dynamic_cast<KTSourceListInfoController*>(infoController_.data()))
        info->addButton(heading, this);
}

// The message carries this list as its sender; the row is not part of it.
void KTNewSourceList::inlineNewButton(int row)
{
    // Passed on to the document as the row of the clicked new-object row's heading.
    KTTargetAction::send(document_, "inlineNewButton", this);
    Q_UNUSED(row);
}

// ---- drag and drop ---------------------------------------------------------------------------

QMimeData* KTNewSourceList::writeItems(const QModelIndexList& items) const
{
    if (items.isEmpty())
        return nullptr;
    const QModelIndex index = items.first();
    const KTNewSourceListModel::Item item = model_->itemAt(index);
    if (dynamic_cast<KTNewSourceListRootGroup*>(item.group))
        return nullptr;
    // A record directly under a root heading takes that heading's name, so one under "Tables"
    // travels as "Tables". Aliases, and anything under another kind of group, travel as "Groups".
    // validateDrop compares this text with the name of the heading under the pointer.
    QString type;
    const bool isAlias = item.value.metaType() == QMetaType::fromType<KTNewSourceListGroupItemRef>();
    if (isAlias)
        type = QStringLiteral("Groups");
    else if (item.parent)
        type = dynamic_cast<KTNewSourceListRootGroup*>(item.parent) ? item.parent->name() : QStringLiteral("Groups");
    else if (item.group)
        type = QStringLiteral("Groups");
    else
        return nullptr;
    // The name comes from the record if it has one, then from the alias's dictionary, then from
    // the group. A row without any of them is not dragged, as the drop would have nothing to
    // search by.
    QString name;
    const KTDict record = item.record();
    if (!record.isNull() && record.contains(QStringLiteral("Name")))
        name = record.string(QStringLiteral("Name"));
    else if (isAlias && item.value.value<KTNewSourceListGroupItemRef>()->dictionary().contains(QStringLiteral("Name")))
        name = item.value.value<KTNewSourceListGroupItemRef>()->objectForKey(QStringLiteral("Name")).toString();
    else if (item.group)
        name = item.group->name();
    else
        return nullptr;

    plist_t dict = makePayload(type, name);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    auto* data = new QMimeData;
    // QByteArray makes its own copy of the XML, which is why the buffer can be freed right after.
    data->setData(KTNewSourceList_ReorderType, QByteArray(xml, int(length)));
    plist_to_xml_free(xml);
    plist_free(dict);
    return data;
}

// Reads a dragged row back. Missing data, text that does not parse and a root that is not a
// dictionary all give a null dictionary. A dictionary without a usable type or name gives a
// payload lacking that key, so callers must still check for both.
KTDict KTNewSourceList::payloadFromMimeData(const QMimeData* data)
{
    if (!data || !data->hasFormat(KTNewSourceList_ReorderType))
        return KTDict();
    const QByteArray bytes = data->data(KTNewSourceList_ReorderType);
    if (bytes.isEmpty())
        return KTDict();
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return KTDict();
    KTDict payload;
    if (plist_get_node_type(root) == PLIST_DICT) {
        bool hasType = false, hasName = false;
        const QString type = plistString(root, "Type", &hasType);
        const QString name = plistString(root, "Name", &hasName);
        payload = KTDict::make();
        if (hasType)
            payload.set(QStringLiteral("Type"), type);
        if (hasName)
            payload.set(QStringLiteral("Name"), name);
    }
    plist_free(root);
    return payload;
}

Qt::DropAction KTNewSourceList::validateDrop(const QMimeData* data, const QModelIndex& proposedItem, int childIndex,
                                            const QObject* source) const
{
    // Only drags that began in a source list of this program may change this document's lists.
    if (!qobject_cast<const KTNewSourceList*>(source))
        return Qt::IgnoreAction;
    // An index of -1 is Qt's way of saying that the pointer is on the item itself and not between
    // two children; only places between rows are accepted.
    if (!proposedItem.isValid() || childIndex == -1)
        return Qt::IgnoreAction;
    const KTNewSourceListModel::Item item = model_->itemAt(proposedItem);
    // An index equal to the number of children is allowed and means the place after the last one.
    // Under a heading with 3 records, 3 passes and 4 does not.
    if (!proposedItem.parent().isValid() && childIndex > model_->rowCount(proposedItem))
        return Qt::IgnoreAction;
    const KTDict payload = payloadFromMimeData(data);
    if (payload.isNull())
        return Qt::IgnoreAction;
    const QString type = payload.string(QStringLiteral("Type"));
    // Dropping a record into a folder adds an alias and leaves the record where it is, hence a
    // link and not a move. This is answered before the name is looked up; acceptDrop does that for
    // folders.
    if (dynamic_cast<KTNewSourceListNormalGroup*>(item.group) && !DVIsCaseInsensitiveLike(type, QStringLiteral("Group*")))
        return Qt::LinkAction;
    // Any other drop only changes the order within one heading, so the dragged type must be
    // exactly the name of the heading under the pointer.
    if (!item.group || type != item.group->name())
        return Qt::IgnoreAction;
    // The row moved is this document's row of the dragged name (the drag may come from another
    // document's window): none, no move.
    if (NSArray_ItemGetting::objectWithName(listForType(type), payload.string(QStringLiteral("Name"))).isNull())
        return Qt::IgnoreAction;
    return Qt::MoveAction;
}

// Finds the document's list for a type name. The patterns accept singular and plural alike,
// "Quer*" taking both "Query" and "Queries". No two of them start with the same letter, so one
// type matches at most one entry although the loop runs on. The list is null without a document,
// for an unknown type, or when the document did not answer.
KTList KTNewSourceList::listForType(const QString& type) const
{
    auto* doc = dynamic_cast<KTSourceListDocument*>(document_.data());
    if (!doc)
        return KTList();
    const struct {
        const char* pattern;
        const char* key;
    } kinds[] = {{"Table*", "source_tables"}, {"Quer*", "source_queries"},   {"Form*", "source_forms"},
                 {"Report*", "source_reports"}, {"Script*", "source_scripts"}, {"Group*", "source_groups"}};
    KTList list;
    for (const auto& kind : kinds) {
        if (DVIsCaseInsensitiveLike(type, QLatin1String(kind.pattern))) {
            bool answered = false;
            list = doc->sourceListArrayForKey(QLatin1String(kind.key), &answered);
            if (!answered)
                list = KTList();
        }
    }
    return list;
}

// Carries out a drop and returns whether anything was done. It checks the payload and looks up the
// record itself, as validateDrop does not check everything for a folder.
bool KTNewSourceList::acceptDrop(const QMimeData* data, const QModelIndex& target, int childIndex)
{
    const KTDict payload = payloadFromMimeData(data);
    if (payload.isNull() || !payload.contains(QStringLiteral("Type")) || !payload.contains(QStringLiteral("Name")))
        return false;
    const QString type = payload.string(QStringLiteral("Type"));
    const QString name = payload.string(QStringLiteral("Name"));
    KTList list = listForType(type);
    if (list.isNull())
        return false;
    auto* folder = dynamic_cast<KTNewSourceListNormalGroup*>(model_->itemAt(target).group);
    auto* doc = dynamic_cast<KTSourceListDocument*>(document_.data());
    // Two different results: without a folder under the drop, or when a group is dragged, the
    // record changes its place in the document's list. Otherwise the folder gains an alias and the
    // list of that kind keeps its order.
    if (!folder || DVIsCaseInsensitiveLike(type, QStringLiteral("Group*"))) {
        const KTDict record = NSArray_ItemGetting::objectWithName(list, name);
        if (record.isNull())
            return false;
        // The lookup above went by name, but the position is found by identity, so it is the place
        // of that very record and not of an equal one.
        const int index = list.indexOfIdentical(record);
        if (index < 0 || index >= list.count())
            return false;
        if (!NSMutableArray_Additions::moveObjectAtIndex(list, index, childIndex))
            return false;
        if (doc)
            doc->setChanged(true);
    } else {
        const KTList kindList = doc ? doc->sourceListArrayForItemTypeName(type) : KTList();
        const KTDict record = NSArray_ItemGetting::objectWithName(kindList, name);
        if (record.isNull())
            return false;
        KTList items = folder->items();
        NSMutableArray_Additions::softInsertObject(
            items, QVariant::fromValue(KTNewSourceListGroupItem::itemWithDictionary(record, type)), childIndex);
    }
    // The tree is built from the lists just changed. The indexes and the target passed in must not
    // be used after this.
    reloadData();
    return true;
}

// Makes the picture that follows the pointer. One row gives a small pill with icon and name; any
// other count gives a snapshot of the first row in the list as it stands on screen.
QPixmap KTNewSourceList::dragImageForRows(const QList<int>& rows, QPoint* offset)
{
    if (rows.size() != 1) {
        isDraggingImage_ = true;
        QPixmap image = viewport()->grab(rectOfRow(rows.value(0)));
        isDraggingImage_ = false;
        return image;
    }
    const QModelIndex index = itemAtRow(rows.first());
    const QString text = model_->displayedValue(model_->itemAt(index));
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    const QFontMetricsF fm(f);
    const QSizeF ts(fm.horizontalAdvance(text), fm.height());
    const QPixmap icon = whiteImageForItem(index);
    const QSize is = KTImage::pointSize(icon);
    // 6 points before the icon, 5 between icon and text, 8 after the text. An icon 16 wide and a
    // text of 60 give 95.
    const double W = std::ceil(is.width() + 6 + 5 + ts.width() + 8);
    const double H = 24;
    const qreal dpr = devicePixelRatioF();
    // The image is made in device pixels and then told its ratio, so all drawing below is in
    // points. At a ratio of 2, a pill of 95 by 24 gets 190 by 48 pixels.
    QImage image(QSize(int(W * dpr), int(H * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Three nested shapes, each 1 point further in with a corner radius 1 smaller, leave a white
    // rim, a dark ring and the lighter body.
    const QRectF r0(0, 0, W, H), r1 = r0.adjusted(1, 1, -1, -1), r2 = r1.adjusted(1, 1, -1, -1);
    QPainterPath p0, p1, p2;
    p0.addRoundedRect(r0, 4, 4);
    p1.addRoundedRect(r1, 3, 3);
    p2.addRoundedRect(r2, 2, 2);
    p.fillPath(p0, Qt::white);
    QLinearGradient g1(r1.topLeft(), r1.bottomLeft());
    g1.setColorAt(0, rgb(0.07, 0.37, 0.70));
    g1.setColorAt(1, rgb(0, 0.23, 0.48));
    p.fillPath(p1, g1);
    // This gradient runs from the bottom up, so position 0 is the darker lower edge.
    QLinearGradient g2(r2.bottomLeft(), r2.topLeft());
    g2.setColorAt(0, rgb(0.07, 0.37, 0.70));
    g2.setColorAt(1, rgb(0.35, 0.58, 0.84));
    p.fillPath(p2, g2);
    // The image's y grows upwards: turn the positions top-down.
    const double y1 = std::round(12 - is.height() / 2.0);
    if (!icon.isNull())
        p.drawPixmap(QRectF(6, H - (y1 - 1) - is.height(), is.width(), is.height()), icon, QRectF());
    const double y2 = std::round(12 - ts.height() / 2);
    p.setFont(f);
    // drawText wants the baseline, so the font's ascent is added to the top of the text. A text 14
    // high gives y2 = 5 and a top of 24 - 5 - 14 = 5.
    const QPointF textAt(6 + is.width() + 5, H - y2 - ts.height() + fm.ascent());
    // A dark copy one point lower is drawn first and the white text over it, which gives the text
    // its shadow.
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.61));
    p.drawText(textAt + QPointF(0, 1), text);
    p.setPen(Qt::white);
    p.drawText(textAt, text);
    p.end();
    if (offset) {
        // For a pill 95 wide this takes 42 from x, as (95 - 2) / 2 - 4 is 42.5 and the fraction is
        // cut off. startDrag uses a quarter of it for the hot spot.
        offset->rx() -= int((W - 2) / 2 - 4);
        offset->ry() += 5;
    }
    return QPixmap::fromImage(image);
}

void KTNewSourceList::startDrag(Qt::DropActions)
{
    const QModelIndexList indexes = selectionModel()->selectedRows();
    if (indexes.isEmpty())
        return;
    QMimeData* data = writeItems(indexes);
    // Checked before the QDrag is made, so a row that cannot be dragged leaves nothing behind.
    if (!data)
        return;
    QList<int> rows;
    for (const QModelIndex& i : indexes)
        rows << rowForItem(i);
    QPoint offset(0, 0);
    const QPixmap image = dragImageForRows(rows, &offset);
    auto* drag = new QDrag(this);
    // The drag object owns the data from here on.
    drag->setMimeData(data);
    drag->setPixmap(image);
    // The pill hangs under the pointer, a little to its left.
    drag->setHotSpot(QPoint(int(image.width() / image.devicePixelRatio() / 2) + offset.x() / 4, 12));
    // Copy for drags that leave the application, move for drags within it; the list itself
    // never removes rows after a drag. The list and its window stay while the drag runs.
    const KTWorkHold hold(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void KTNewSourceList::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags from other programs have no source object, so they fail the first test; drags from
    // other widgets of this program fail it by type.
    if (!qobject_cast<const KTNewSourceList*>(event->source()) || !event->mimeData()->hasFormat(KTNewSourceList_ReorderType)) {
        event->ignore();
        return;
    }
    dragSource_ = event->source();
    QTreeView::dragEnterEvent(event);
}

void KTNewSourceList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!qobject_cast<const KTNewSourceList*>(event->source())) {
        event->ignore();
        return;
    }
    // Qt passes the model the data and the place of a drop but not where the drag came from. The
    // source is therefore noted before the base class runs, as its handling asks the model.
    dragSource_ = event->source();
    QTreeView::dragMoveEvent(event);
}

void KTNewSourceList::dragLeaveEvent(QDragLeaveEvent* event)
{
    dragSource_ = nullptr;
    QTreeView::dragLeaveEvent(event);
}

void KTNewSourceList::dropEvent(QDropEvent* event)
{
    if (!qobject_cast<const KTNewSourceList*>(event->source())) {
        event->ignore();
        return;
    }
    dragSource_ = event->source();
    QTreeView::dropEvent(event);
    // The source counts only while the base class handles the drop; it is dropped here, as in
    // dragLeaveEvent, so that a later drag does not meet an old one.
    dragSource_ = nullptr;
}
