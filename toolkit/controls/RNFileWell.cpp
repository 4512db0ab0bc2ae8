/*
 * Runs a drag over a drop well from entry to drop and leaves the kind of value to subclasses,
 * through hasUsableType and takeValue. An accepted drag sets dragging_ and starts a timer-driven
 * dash phase; leaving, a refused drop and a concluded one stop both. A successful drop first
 * stores the value and emits valueChanged, then concludeDragOperation ends the drag state and
 * notifies t1. The static helpers read dropped files and images under fixed limits.
 */
#include "toolkit/controls/RNFileWell.h"

#include "platform/KTTargetAction.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

RNFileWell::RNFileWell(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

RNFileWell::~RNFileWell() = default;

// ---- Moving dashes ----------------------------------------------------------------------------

void RNFileWell::startAnimation()
{
    // A second start would add another chain of timers and speed up the dashes.
    if (animating_)
        return;
    animating_ = true;
    animateFrame();
}

void RNFileWell::animateFrame()
{
    // From 3 the phase runs 5, 7 and so on to 21; the next step, 23, passes the bound of 22 and
    // returns to 3.
    phase_ += 2;
    if (phase_ >= phaseMax + phaseDiff)
        phase_ = startPhase + phaseDiff;
    update();
    // Each frame schedules the next, 25 ms later. A pending timer can still fire after
    // stopAnimation, hence the inner test; with this as its context it is dropped when the well is
    // destroyed.
    if (animating_)
        QTimer::singleShot(int(1000 / fps), this, [this] { if (animating_) animateFrame(); });
}

void RNFileWell::stopAnimation()
{
    animating_ = false;
}

// ---- Dragging -----------------------------------------------------------------------------------

bool RNFileWell::acceptsDrag(Qt::DropActions offered, const QMimeData* data) const
{
    return editable_ && data && (offered & wellOperations()) && hasUsableType(data);
}

bool RNFileWell::draggingEntered(Qt::DropActions offered, const QMimeData* data)
{
    if (!acceptsDrag(offered, data))
        return false;
    dragging_ = true;
    startAnimation();
    return true;
}

void RNFileWell::draggingExited()
{
    dragging_ = false;
    stopAnimation();
    update();
}

bool RNFileWell::performDragOperation(const QMimeData* data)
{
    // The checks are repeated because callers can get here without draggingEntered. takeValue
    // stands last, as it is the step that changes the value.
    if (!editable_ || !data || !hasUsableType(data) || !takeValue(data)) {
        draggingExited();
        return false;
    }
    update();
    emit valueChanged();
    return true;
}

void RNFileWell::concludeDragOperation()
{
    // The drag state ends first, so t1 already finds isDragging() false when it is called.
    draggingExited();
    if (t1_)
        KTTargetAction::send(t1_, "forceAction", this);
}

namespace {
Qt::DropAction firstAction(Qt::DropActions offered, Qt::DropActions wanted, Qt::DropAction proposed)
{
    // With copy and move offered, copy wanted and move proposed, the proposal fails and the loop
    // returns copy.
    if (offered & wanted & proposed)
        return proposed;
    for (Qt::DropAction a : {Qt::CopyAction, Qt::LinkAction, Qt::MoveAction})
        if (offered & wanted & a)
            return a;
    return Qt::IgnoreAction;
}
}  // namespace

void RNFileWell::dragEnterEvent(QDragEnterEvent* event)
{
    if (!draggingEntered(event->possibleActions(), event->mimeData())) {
        event->ignore();
        return;
    }
    // accept() keeps the action set here, whereas acceptProposedAction() would put the proposed
    // one back.
    event->setDropAction(firstAction(event->possibleActions(), wellOperations(), event->proposedAction()));
    event->accept();
}

void RNFileWell::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event->possibleActions(), event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(firstAction(event->possibleActions(), wellOperations(), event->proposedAction()));
    event->accept();
}

void RNFileWell::dragLeaveEvent(QDragLeaveEvent*)
{
    draggingExited();
}

void RNFileWell::dropEvent(QDropEvent* event)
{
    if (!performDragOperation(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(firstAction(event->possibleActions(), wellOperations(), event->proposedAction()));
    event->accept();
    concludeDragOperation();
}

// ---- Drawing ------------------------------------------------------------------------------------

QRectF RNFileWell::outlineRect(const QSizeF& size)
{
    return QRectF(size.width() / 2 - 40 + 0.5, size.height() / 2 - 40 + 0.5, 80, 80);
}

void RNFileWell::drawOutline(QPainter& painter, const QSizeF& size, float phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(outlineRect(size), 12, 12);
    // The shadow: black, two points of blur, one point down.
    for (int i = 2; i >= 1; --i) {
        // Two wider strokes imitate the blur: 6 wide with alpha 60, then 5 wide with alpha 110.
        // Dashes are measured in pen widths, so dividing by the width keeps them 15 and 4 long
        // under each pen, in step with the white line.
        QPen shadow(QColor(0, 0, 0, 60 + 50 * (2 - i)), 4 + i);
        shadow.setDashPattern({15.0 / (4 + i), 4.0 / (4 + i)});
        shadow.setDashOffset(phase / (4 + i));
        painter.setPen(shadow);
        painter.drawPath(path.translated(0, 1));
    }
    QPen pen(Qt::white, 4);
    pen.setDashPattern({15.0 / 4, 4.0 / 4});  // in units of the line width
    pen.setDashOffset(phase / 4);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void RNFileWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawOutline(p, size(), phase_);
}

// ---- Reading dropped files -----------------------------------------------------------------------

std::optional<QByteArray> RNFileWell::readDroppedFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > maxDroppedFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte past the limit reveals a file that grew after the size check. An empty
    // file yields empty bytes, not nullopt.
    QByteArray bytes = file.read(maxDroppedFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxDroppedFileBytes)
        return std::nullopt;
    return bytes;
}

QImage RNFileWell::imageFromData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is static in QImageReader, so it applies to the whole process. An image that
    // exceeds it fails to decode and comes back null.
    reader.setAllocationLimit(imageAllocationLimitMB);
    return reader.read();
}

QImage RNFileWell::imageFromFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxDroppedFileBytes)
        return QImage();
    QImageReader reader(path);
    reader.setAllocationLimit(imageAllocationLimitMB);
    return reader.read();
}

QStringList RNFileWell::droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // Remote URLs are skipped, so the list can be empty although hasUrls() is true.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}
