/*
 * Lays out labelled fields in two columns and converts them to and from a form record. An
 * FDSControl wraps each real control with its label and a covering widget, and addControl puts the
 * wrapper in a row of its own below the column's last row. Dropped fields arrive through
 * dropFieldName and controlsFromFields, stored ones through setDictionary. The record holds no
 * column numbers: dictionary writes frames in canvas coordinates, and setDictionary works out
 * column and order from them. Drag events only move draggingPoint_, from which paintEvent derives
 * the highlight.
 */
#include "forms/simple/FDSCanvas.h"

#include "core/data/FDSerializationServices.h"
#include "core/data/KTDatabase.h"
#include "forms/controls/FDFormControl.h"
#include "forms/design/FDControlKit.h"
#include "platform/KTFormatter.h"
#include "platform/KTList.h"

#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const QString kName = QStringLiteral("Name");
const QString kContentTable = QStringLiteral("Content Table");
const QString kControls = QStringLiteral("Controls");
const QString kInfo = QStringLiteral("Info");
const QString kFrame = QStringLiteral("Frame");
const QString kLabelText = QStringLiteral("Label Text");

// A stored form holds at most this many fields for the simple canvas to rebuild.
constexpr int kMaxControls = 2000;
// The space between a wrapper's edge and its control. Stored frames leave it out, so dictionary
// and setDictionary both depend on it.
constexpr int kMargin = 4;

}  // namespace

// ---- A wrapped field ----------------------------------------------------------------------------

FDSControl::FDSControl(QWidget* canvas)
    : canvas_(canvas)
{
}

// Takes the control over and returns a wrapper that has no parent until addControl places it, or
// null for a null control. The wrapper grows around the control: with a 150 by 22 control at the
// origin and a label 40 wide, the offset is 48, the wrapper is 206 by 30 and the control sits at
// (52, 4) in it.
FDSControl* FDSControl::fdcontrolFromControl(QWidget* control, QWidget* canvas, bool label)
{
    if (!control)
        return nullptr;
    auto* wrapper = new FDSControl(canvas);
    QLineEdit* labelView = nullptr;
    int labelWidth = 0;
    if (label) {
        labelView = new QLineEdit(QStringLiteral("Label:"), wrapper);
        labelView->setFrame(false);
        labelView->setAlignment(Qt::AlignRight);
        labelView->setStyleSheet(QStringLiteral("background: transparent"));
        labelView->resize(QFontMetrics(labelView->font()).horizontalAdvance(labelView->text()) + 6,
                          labelView->sizeHint().height());
        labelWidth = labelView->width() + 8;
    }
    const QRect f = control->geometry();
    QRect r = f.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    r.adjust(-labelWidth, 0, 0, 0);
    wrapper->setGeometry(r);
    if (labelView)
        labelView->move(kMargin, r.height() - labelView->height() - 6);
    wrapper->labelView_ = labelView;
    wrapper->labelOffset_ = labelWidth;
    // setParent hides a widget, so the control has to be shown again.
    control->setParent(wrapper);
    control->setGeometry(QRect(QPoint(kMargin + labelWidth, kMargin), f.size()));
    control->show();
    wrapper->nsc_ = control;
    // Lies over the label and the control, so mouse clicks reach this widget and the field is not
    // edited while designing.
    wrapper->blank_ = new QWidget(wrapper);
    wrapper->blank_->setGeometry(QRect(QPoint(0, 0), r.size()));
    wrapper->blank_->raise();
    return wrapper;
}

void FDSControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Refits the label to its text and gives the control what is left, with the wrapper's width
// unchanged. A text 60 wide makes the label 66 and the offset 74, so in a wrapper 300 wide the
// control starts at 78 and is 218 wide.
void FDSControl::fitLabel()
{
    if (!labelView_)
        return;
    labelView_->resize(QFontMetrics(labelView_->font()).horizontalAdvance(labelView_->text()) + 6, labelView_->height());
    labelOffset_ = labelView_->width() + 8;
    layoutParts();
}

// The parts are tested because a resize can come before they are all set. The widths stop at zero
// when the label needs more room than the wrapper has.
void FDSControl::layoutParts()
{
    if (nsc_)
        nsc_->setGeometry(kMargin + labelOffset_, kMargin, qMax(0, width() - labelOffset_ - 2 * kMargin),
                          qMax(0, height() - 2 * kMargin));
    if (labelView_)
        labelView_->move(kMargin, height() - labelView_->height() - 6);
    if (blank_)
        blank_->setGeometry(rect());
}

void FDSControl::setInfo(const KTDict& info)
{
    // A null dictionary is replaced by a new one, so that later writes through info() have
    // somewhere to go.
    info_ = info.isNull() ? KTDict::make() : info;
    const QString text = info_.string(kLabelText);
    // Without a stored text the label keeps the one it has.
    if (labelView_ && !text.isEmpty()) {
        labelView_->setText(text);
        fitLabel();
    }
}

QString FDSControl::labelString() const { return labelView_ ? labelView_->text() : QString(); }

void FDSControl::setLabelString(const QString& text)
{
    if (labelView_) {
        labelView_->setText(text);
        fitLabel();
    }
    // Reads the text back from the label, so a wrapper without a label stores an empty string.
    info_.set(kLabelText, labelString());
}

// ---- The canvas -----------------------------------------------------------------------------------

FDSCanvas::FDSCanvas(QWidget* parent)
    : QWidget(parent)
    , dict_(KTDict{{kName, QString()}, {kContentTable, QString()}})
{
    setAcceptDrops(true);
    for (int i = 0; i < 2; ++i)
        columns_ << new QWidget(this);
    // Shown for the look of the page; it searches nothing.
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setReadOnly(true);
    searchField_->setFocusPolicy(Qt::NoFocus);
    // Gives the columns their frames without waiting for a resize event, which Qt holds back while
    // a widget is hidden.
    layoutColumns();
}

void FDSCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void FDSCanvas::layoutColumns()
{
    // The 36 is three gaps of 12: left, middle and right. At a width of 640 each column is 302
    // wide, starting at 12 and 326, and the search field ends at 628 in line with the right
    // column.
    const int cw = int(std::round((width() - 36) / 2.0));
    const int h = qMax(0, height() - 64);
    columns_[0]->setGeometry(12, 52, qMax(0, cw), h);
    columns_[1]->setGeometry(cw + 24, 52, qMax(0, cw), h);
    searchField_->setGeometry(width() - 162, 9, 150, 22);
    for (QWidget* column : std::as_const(columns_))
        for (QWidget* row : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            row->resize(column->width(), row->height());
            // Only the wrappers are resized here. FDSControl::resizeEvent then fits the label and
            // the control inside.
            for (QWidget* c : row->findChildren<FDSControl*>(QString(), Qt::FindDirectChildrenOnly))
                c->resize(row->width(), c->height());
        }
}

// The rows come in the order they were created, which is top to bottom because addControl appends
// below the last. Raising a row would change this order, as Qt moves a raised child to the end. An
// unknown column gives an empty list.
QList<QWidget*> FDSCanvas::rows(int column) const
{
    QList<QWidget*> list;
    if (QWidget* col = columns_.value(column))
        list = col->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return list;
}

// With a null control or an unknown column nothing happens, and the control stays with the caller.
void FDSCanvas::addControl(FDSControl* control, int column)
{
    QWidget* col = columns_.value(column);
    if (!control || !col)
        return;
    controls_ << control;
    // Must be read before the new row is made, or last() would be that row itself. QRect::bottom()
    // is the last line inside, hence the 1: after a row of height 30 at 0 the next starts at 30.
    const QList<QWidget*> existing = rows(column);
    const int top = existing.isEmpty() ? 0 : existing.last()->geometry().bottom() + 1;
    auto* row = new QWidget(col);
    row->setGeometry(0, top, col->width(), control->height());
    control->setAutoresizingMask(2);
    control->setParent(row);
    control->setGeometry(0, 0, row->width(), control->height());
    row->show();
    control->show();
}

// Makes wrappers without placing them; the caller places or deletes them. Fields that are neither
// text nor number are skipped, so the result can be shorter than names. Without a database it is
// empty.
QList<FDSControl*> FDSCanvas::controlsFromFields(const QStringList& names)
{
    QList<FDSControl*> made;
    if (!database_)
        return made;
    for (const QString& field : names) {
        const QString type = database_->typeForTable(contentTable_, field);
        if (type != QLatin1String("Text") && type != QLatin1String("Number"))
            continue;
        QWidget* text = FDControlKit::makeTextField(QRect(0, 0, 150, 22));
        text->setFont(bodyFont());
        if (type == QLatin1String("Number"))
            if (FDFormControl* form = FDFormControl::of(text))
                form->setFormatter(std::shared_ptr<KTFormatter>(database_->formatterForTable(contentTable_, field)));
        FDSControl* c = FDSControl::fdcontrolFromControl(text, this, true);
        c->info().set(QStringLiteral("Value Path"), field);
        // The font must be set before the text, because setLabelString measures the label with it.
        styleLabel(c);
        c->setLabelString(field + QLatin1Char(':'));
        made << c;
    }
    return made;
}

void FDSCanvas::styleLabel(FDSControl* control) const
{
    QLineEdit* label = control->labelView();
    if (!label)
        return;
    label->setFont(bodyFont());
    QPalette pal = label->palette();
    pal.setColor(QPalette::Text, bodyFontColor());
    label->setPalette(pal);
}

// Returns -1 outside both columns, also in the gap between them: at a width of 640, x = 320 hits
// neither.
int FDSCanvas::columnAt(const QPointF& point) const
{
    int found = -1;
    for (int i = 0; i < columns_.size(); ++i)
        if (QRectF(columns_[i]->geometry()).contains(point))
            found = i;
    return found;
}

// The result tells whether the drop carried a name, not whether a field was added. A field of
// another type or a point outside the columns still gives true.
bool FDSCanvas::dropFieldName(const QString& name, const QPointF& point)
{
    draggingPoint_ = QPointF();
    if (name.isEmpty())
        return false;
    const QList<FDSControl*> made = controlsFromFields({name});
    const int column = columnAt(point);
    if (column >= 0 && !made.isEmpty())
        addControl(made.first(), column);
    else
        qDeleteAll(made);
    update();
    return true;
}

void FDSCanvas::clearControls()
{
    // The controls go before the rows. Each is a child of its row, so deleting the rows first
    // would leave controls_ full of dangling pointers.
    qDeleteAll(controls_);
    controls_.clear();
    for (QWidget* column : std::as_const(columns_))
        qDeleteAll(rows(columns_.indexOf(column)));
}

void FDSCanvas::setDictionary(const KTDict& record)
{
    if (record.isNull())
        return;
    name_ = record.string(kName);
    contentTable_ = record.string(kContentTable);
    // Merging the record keeps entries this canvas does not handle, so dictionary() hands them
    // back.
    dict_.addEntries(record);

    // Put the stored fields back: each into the column its frame lies in, top to bottom.
    clearControls();
    struct Placed {
        QRectF frame;
        FDSControl* control;
    };
    // Collected first and placed after sorting, since addControl stacks in the order of its calls.
    QList<Placed> placed;
    const KTList entries = record.list(kControls);
    for (int i = 0; entries && i < entries.count() && i < kMaxControls; ++i) {
        const KTDict entry = entries.dictAt(i);
        if (entry.isNull())
            continue;
        QWidget* control = FDControlKit::controlFromData(entry.value(QStringLiteral("Control Data")).toByteArray());
        if (!control)
            continue;
        control->setGeometry(0, 0, 150, 22);
        FDSControl* c = FDSControl::fdcontrolFromControl(control, this, true);
        styleLabel(c);
        c->setInfo(entry.dict(kInfo));
        // The stored frame serves just to find column and order. The field's size comes from the
        // fixed 150 by 22 and the column's width.
        placed << Placed{FDSerializationServices::unserializeRect(entry.string(kFrame)), c};
    }
    // A stable sort keeps fields at the same height in their stored order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.frame.y() < b.frame.y(); });
    // At a width of 640 the split is 326. Fields stored by dictionary() start at 16 in the left
    // column and at 330 in the right one, so adding the margin gives 20 and 334, one on each side.
    const qreal split = columns_[1]->geometry().x();
    for (int column = 0; column < 2; ++column)
        for (const Placed& p : std::as_const(placed))
            if ((p.frame.x() + kMargin >= split) == (column == 1))
                addControl(p.control, column);
    update();
}

// Refreshes dict_ from the canvas and returns it, so it is not const. The fields are written in
// the order of controls_, which is the order they were added in.
KTDict FDSCanvas::dictionary()
{
    dict_.set(kName, name_);
    dict_.set(kContentTable, contentTable_);
    KTDict canvas = KTDict::make();
    canvas.set(QStringLiteral("Show Grid"), QStringLiteral("1"));
    canvas.set(QStringLiteral("Snap To Grid"), QStringLiteral("1"));
    canvas.set(QStringLiteral("Background Color"), FDSerializationServices::serializeColor(backgroundColor()));
    canvas.set(QStringLiteral("Canvas Size"), FDSerializationServices::serializeRect(QRectF(geometry())));
    dict_.set(QStringLiteral("Canvas"), canvas);

    KTList entries = KTList::make();
    for (FDSControl* c : std::as_const(controls_)) {
        KTDict entry = KTDict::make();
        entry.set(QStringLiteral("Class"), FDControlKit::className(c->NSControl()));
        // The wrapper lies in a row within a column, so its position must be mapped to the canvas.
        // At a width of 640 the first field on the left is 302 by 30 at (12, 52) and is stored as
        // 294 by 22 at (16, 56).
        const QRect onCanvas(c->mapTo(this, QPoint(0, 0)), c->size());
        entry.set(kFrame, FDSerializationServices::serializeRect(
                              QRectF(onCanvas.adjusted(kMargin, kMargin, -kMargin, -kMargin))));
        entry.set(QStringLiteral("Springs Struts"), FDSerializationServices::serializeInt(c->autoresizingMask()));
        entry.set(kInfo, c->info());
        entry.set(QStringLiteral("Control Data"), FDControlKit::dataFromControl(c->NSControl()));
        entries.append(entry);
    }
    dict_.set(kControls, entries);
    // DVSimpleFormDesign treats a record without this flag as an advanced form and does not write
    // it back.
    dict_.set(QStringLiteral("Is Simple"), true);
    return dict_;
}

void FDSCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    p.fillRect(rect(), backgroundColor());
    QLinearGradient g(0, 0, 0, 40);
    g.setColorAt(0, QColor::fromRgbF(0.4, 0.4, 0.4));
    g.setColorAt(1, QColor::fromRgbF(0.6, 0.6, 0.6));
    p.fillRect(QRect(0, 0, w, 40), g);
    const QFont header = headerFont();
    p.setFont(header);
    p.setPen(headerFontColor());
    const QFontMetrics fm(header);
    // Centres the name in the 40-point header. drawText takes the baseline, so the ascent is added
    // to the top of the text.
    p.drawText(QPoint(int(std::round(w / 2.0 - fm.horizontalAdvance(name_) / 2.0)),
                      int(std::round(20 - fm.height() / 2.0)) + fm.ascent()),
               name_);

    // A null point means that no drag is under way.
    if (draggingPoint_.isNull())
        return;
    const int column = columnAt(draggingPoint_);
    if (column < 0)
        return;
    QColor colour = highlightColor();
    const int slot = slotAt(column, draggingPoint_, true);
    if (slot >= 0) {
        if (!rows(column).isEmpty()) {
            // The insertion bar in the middle of the slot.
            const QRectF r = rectForColumnHalfRow(column, slot).translated(rectForColumn(column).topLeft());
            p.fillRect(QRectF(r.x() + 4, r.center().y() - 1, r.width() - 8, 2), colour);
        }
        // With an insertion bar drawn, the column's frame goes to half strength so that the bar
        // stands out.
        colour.setAlphaF(0.5);
    }
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rectForColumn(column));
}

QColor FDSCanvas::highlightColor() const
{
    // The brightness is the reverse of the background's: 0.2 there gives 0.8 here.
    return QColor::fromHsvF(0.6167f, 0.85f, float(1.0 - backgroundColor().valueF()), 1.0f);
}

QFont FDSCanvas::headerFont()
{
    // A hand-lettered face when the system has one, else the default face at the same size.
    QFont font(QStringLiteral("Marker Felt"));
    font.setPixelSize(26);
    font.setBold(true);
    return font;
}

QFont FDSCanvas::bodyFont()
{
    QFont font(QStringLiteral("Marker Felt"));
    font.setPixelSize(13);
    return font;
}

QRectF FDSCanvas::rectForColumn(int column) const
{
    QWidget* col = columns_.value(column);
    return col ? QRectF(col->geometry()) : QRectF();
}

QRectF FDSCanvas::rectForColumnRow(int column, int row) const
{
    const QList<QWidget*> list = rows(column);
    return row >= 0 && row < list.size() ? QRectF(list.at(row)->geometry()) : QRectF();
}

// A column of n rows has n + 1 slots, each reaching from the middle of one row to the middle of
// the next, in column coordinates. Two rows of height 30 give 0 to 15, 15 to 45 and 45 to 60. A
// column without rows or a slot out of range gives an empty rectangle.
QRectF FDSCanvas::rectForColumnHalfRow(int column, int slot) const
{
    const int n = int(rows(column).size());
    if (slot < 0 || slot > n || n == 0)
        return {};
    if (slot == n) {
        const QRectF last = rectForColumnRow(column, n - 1);
        return QRectF(last.x(), last.center().y(), last.width(), last.bottom() - last.center().y());
    }
    const QRectF row = rectForColumnRow(column, slot);
    const qreal top = slot == 0 ? 0 : rectForColumnRow(column, slot - 1).center().y();
    return QRectF(row.x(), top, row.width(), row.center().y() - top);
}

// Takes a point in canvas coordinates and returns -1 when no slot holds it, as below the last row.
// Neighbouring slots share an edge, where the later one wins: 15 in the example above is slot 1.
// Without pastLastRow the lower half of the last row is left out.
int FDSCanvas::slotAt(int column, const QPointF& point, bool pastLastRow) const
{
    const int n = int(rows(column).size());
    const QPointF origin = rectForColumn(column).topLeft();
    int found = -1;
    for (int k = 0; k <= (pastLastRow ? n : n - 1); ++k)
        if (rectForColumnHalfRow(column, k).translated(origin).contains(point))
            found = k;
    return found;
}

void FDSCanvas::setDraggingPoint(const QPointF& point)
{
    draggingPoint_ = point;
    update();
}

void FDSCanvas::autoGenerate(KTDatabase*) {}

void FDSCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Refusing here is enough to keep other drags out, as Qt sends no move or drop to a widget
    // that ignored the enter event.
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    draggingPoint_ = event->position();
    update();
    event->acceptProposedAction();
}

void FDSCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    draggingPoint_ = event->position();
    update();
    event->acceptProposedAction();
}

void FDSCanvas::dragLeaveEvent(QDragLeaveEvent*)
{
    draggingPoint_ = QPointF();
    update();
}

void FDSCanvas::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so dropFieldName clears the dragging point itself.
    if (dropFieldName(event->mimeData()->text(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}
