/*
 * Keeps one file path as the value of a drop well and paints it as an icon over the file's name.
 * Dropped files and values set as variants both end in setPath, which refreshes the cached icon
 * together with the path, so painting needs no icon lookup. While the path is empty, the dashed
 * outline is drawn instead.
 */
#include "toolkit/controls/RNFilePathWell.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

RNFilePathWell::RNFilePathWell(QWidget* parent) : RNFileWell(parent)
{
    setObjectName(QStringLiteral("filePathWell"));
}

void RNFilePathWell::setPath(const QString& path)
{
    path_ = path;
    // Clearing first leaves no stale icon behind when the new path is empty.
    icon_ = QImage();
    if (!path.isEmpty()) {
        QFileIconProvider provider;
        icon_ = provider.icon(QFileInfo(path)).pixmap(32, 32).toImage();
    }
    update();
}

QVariant RNFilePathWell::objectValue() const
{
    return path_.isEmpty() ? QVariant() : QVariant(path_);
}

void RNFilePathWell::setObjectValue(const QVariant& value)
{
    // A value that is not a string, such as an invalid variant, clears the well.
    setPath(value.typeId() == QMetaType::QString ? value.toString() : QString());
}

QString RNFilePathWell::labelForPath(const QString& path)
{
    // Only the last extension goes: "archive.tar.gz" gives "archive.tar". The base name of
    // ".profile" is empty, so that name is shown whole.
    return QFileInfo(path).completeBaseName().isEmpty() ? QFileInfo(path).fileName() : QFileInfo(path).completeBaseName();
}

void RNFilePathWell::drawIconAndLabel(QPainter& p, const QSizeF& size, const QImage& icon, const QString& label,
                                      const QColor& colour)
{
    QFont font = p.font();
    font.setPointSizeF(11);
    const QFontMetricsF metrics(font);
    const qreal h = metrics.height();
    // In a 100 x 100 well with a 32 x 32 icon and h = 14, the offset is 10 / 1.25 = 8: the icon
    // spans y 26 to 58 and the label starts at 74. A null icon still reserves 32 x 32.
    const QSizeF iconSize = icon.isNull() ? QSizeF(32, 32) : QSizeF(icon.size()) / icon.devicePixelRatio();
    // Icon above the centre, label below it (top-left coordinates).
    const QPointF iconAt(size.width() / 2 - iconSize.width() / 2,
                         size.height() / 2 - iconSize.height() / 2 - (h - 4) / 1.25);
    if (!icon.isNull())
        p.drawImage(QRectF(iconAt, iconSize), icon);
    const QString text = metrics.elidedText(label, Qt::ElideMiddle, size.width() - 4);
    const qreal width = metrics.horizontalAdvance(text);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(size.width() / 2 - width / 2, size.height() / 2 + iconSize.height() / 2 + (h - 4) / 1.25
                                                          + metrics.ascent()),
               text);
}

bool RNFilePathWell::hasUsableType(const QMimeData* data) const
{
    return !droppedPaths(data).isEmpty();
}

bool RNFilePathWell::takeValue(const QMimeData* data)
{
    const QString path = droppedPaths(data).value(0);
    if (path.isEmpty())
        return false;
    setPath(path);
    return true;
}

void RNFilePathWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (path_.isEmpty()) {
        drawOutline(p, size(), phase());
        return;
    }
    drawIconAndLabel(p, size(), icon_, labelForPath(path_), Qt::white);
    if (isDragging())
        drawOutline(p, size(), phase());
}
