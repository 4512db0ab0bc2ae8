/*
 * Turns presses on a list of names into drags that carry the name as plain text. A press goes from
 * mousePressEvent to dragForPoint, which gets the row's name from fieldNameAt and its picture from
 * dragImage. The view reads names through the model set on it and keeps no copy, so a drag carries
 * what the model answers at that moment. FDSFieldListModel serves such rows from a string list.
 */
#include "forms/simple/FDSFieldTableView.h"
#include "platform/KTWorkHold.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

FDSFieldTableView::FDSFieldTableView(QWidget* parent)
    : QTableView(parent)
{
    verticalHeader()->hide();
    horizontalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setMinimumSectionSize(kRowHeight);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    // The view's built-in dragging stays off, because mousePressEvent starts the drags itself.
    setDragDropMode(QAbstractItemView::DropOnly);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor::fromRgbF(0.91, 0.91, 0.91));
    setPalette(pal);
}

QString FDSFieldTableView::fieldNameAt(const QPoint& point) const
{
    const QModelIndex at = indexAt(point);
    if (!at.isValid() || !model())
        return {};
    // indexAt answers the cell that was hit, so the same row is read again in the name column: a
    // press on the arrow also yields the name.
    return model()->index(at.row(), kNameColumn).data(Qt::DisplayRole).toString();
}

QPixmap FDSFieldTableView::dragImage(const QString& name)
{
    // Measured in the plain font, drawn in bold: the tag's padding takes up the difference.
    const QFontMetrics plain(QApplication::font());
    // A name 60 pixels wide makes a tag 77 wide: 5 before the text and 12 to spare for the bold.
    const QSize size(plain.horizontalAdvance(name) + 17, plain.height() + 1);
    QPixmap image(size);
    // A new pixmap starts with undefined pixels, which would show at the corners outside the
    // rounded tag.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tag;
    tag.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
    p.fillPath(tag, QColor(0, 0, 0, int(0.75 * 255)));
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPixelSize(13);
    p.setFont(bold);
    const QPoint at(5, 1 + QFontMetrics(bold).ascent());
    p.setPen(QColor(0, 0, 0, 85));  // the shadow, one point down
    p.drawText(at + QPoint(0, 1), name);
    p.setPen(Qt::white);
    p.drawText(at, name);
    return image;
}

std::unique_ptr<QDrag> FDSFieldTableView::dragForPoint(const QPoint& point)
{
    const QString name = fieldNameAt(point);
    // A row whose name is empty starts no drag either.
    if (name.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setText(name);
    auto drag = std::make_unique<QDrag>(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragImage(name));
    drag->setHotSpot(QPoint(0, 0));
    return drag;
}

void FDSFieldTableView::mousePressEvent(QMouseEvent* event)
{
    std::unique_ptr<QDrag> drag = dragForPoint(event->position().toPoint());
    if (!drag)
        return;
    // A refused drop slides the picture back; the drag deletes itself when it ends. The list
    // and its tab stay while it runs.
    const KTWorkHold hold(this);
    // Ownership is given up before exec, or the unique_ptr would delete the drag a second time.
    drag.release()->exec(Qt::CopyAction);
}

// The base class is not called in these three, so the model is not asked whether it takes the
// data.
void FDSFieldTableView::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }
void FDSFieldTableView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }
void FDSFieldTableView::dropEvent(QDropEvent* event) { event->acceptProposedAction(); }

// ---- Rows ---------------------------------------------------------------------------------------

void FDSFieldListModel::setNames(const QStringList& names)
{
    beginResetModel();
    names_ = names;
    endResetModel();
}

int FDSFieldListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(names_.size()); }

int FDSFieldListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant FDSFieldListModel::data(const QModelIndex& index, int role) const
{
    // An index made before setNames shortened the list can point past the end; it answers nothing.
    if (!index.isValid() || index.row() >= names_.size())
        return {};
    // These column numbers must agree with kNameColumn, since fieldNameAt reads the display text
    // there.
    if (index.column() == 0)
        return role == Qt::DecorationRole ? QVariant(QApplication::style()->standardIcon(QStyle::SP_ArrowRight)) : QVariant();
    return role == Qt::DisplayRole ? QVariant(names_.at(index.row())) : QVariant();
}
