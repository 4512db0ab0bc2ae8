/*
 * Paints a stored file as icon, name and size in the room above the Export button, and leaves an
 * empty well to the base class. The texts are worked out from the attachment on each call, so no
 * copy kept here can go stale. Only the "inForm" flag passes through the coder; the file itself
 * stays out of the control's archive.
 */
#include "forms/controls/FDAttachmentWell.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

FDAttachmentWell::FDAttachmentWell(QWidget* parent) : RNAttachmentWell(parent)
{
    resize(140, 120);
    // A click focuses the well, so the data panel can follow it like any other field.
    setFocusPolicy(Qt::ClickFocus);
}

void FDAttachmentWell::encodeWithCoder(KTDict& coder) const
{
    // Written only when true, so a missing key and false mean the same on reading.
    if (inForm())
        coder.set(QStringLiteral("inForm"), true);
}

void FDAttachmentWell::initWithCoder(const KTDict& coder)
{
    if (coder.boolValue(QStringLiteral("inForm")))
        setInForm(true);
}

QString FDAttachmentWell::fileName() const
{
    if (!hasAttachment())
        return QString();
    const RNFileWrapper file = attachment();
    // The wrapper's own name wins; otherwise the last part of the path serves, so "/tmp/a.pdf"
    // gives "a.pdf".
    if (!file.name().isEmpty())
        return file.name();
    return QFileInfo(file.path()).fileName();
}

QString FDAttachmentWell::sizeText() const
{
    if (!hasAttachment())
        return QString();
    // Counts in units of 1024 without decimals, so 12288 bytes read as 12; the C locale keeps the
    // text the same whatever the user's language.
    return QLocale::c().formattedDataSize(attachment().data().size(), 0, QLocale::DataSizeTraditionalFormat);
}

QString FDAttachmentWell::caption() const
{
    return hasAttachment() ? QStringLiteral("%1 (%2)").arg(fileName(), sizeText()) : QString();
}

void FDAttachmentWell::drawFocusRing(QPainter& p) const
{
    // The field the data panel follows shows that it has the focus.
    if (!hasFocus())
        return;
    // Saved and restored because paintEvent goes on drawing the icon and texts with the same
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor ring = palette().color(QPalette::Highlight);
    ring.setAlpha(160);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring wholly inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    p.restore();
}

void FDAttachmentWell::paintEvent(QPaintEvent* event)
{
    if (!hasAttachment()) {
        RNAttachmentWell::paintEvent(event);
        // Opened only after the base class has finished painting, so the ring lies on top.
        QPainter p(this);
        drawFocusRing(p);
        return;
    }
    QPainter p(this);
    drawFocusRing(p);
    // The room above the Export button.
    const QPushButton* button = saveButton();
    const qreal bottom = button && !button->isHidden() ? button->geometry().top() - 2 : height();
    QFont font = p.font();
    font.setPointSizeF(10);
    const QFontMetricsF metrics(font);
    const qreal line = metrics.height();

    QImage icon = attachment().icon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32).toImage();
    // The icon shrinks so that it, the name and the size fit above the button.
    const qreal room = std::max<qreal>(8, bottom - 4 - 2 - 2 * line);
    const qreal side = std::min<qreal>(room, 32);
    const QSizeF iconSize(side, side);
    const qreal block = iconSize.height() + 2 + 2 * line;
    const qreal top = std::max<qreal>(2, (bottom - block) / 2);
    if (!icon.isNull())
        p.drawImage(QRectF(QPointF(width() / 2.0 - iconSize.width() / 2, top), iconSize), icon);

    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    const qreal textTop = top + iconSize.height() + 2;
    p.drawText(QRectF(2, textTop, width() - 4, line), Qt::AlignHCenter | Qt::AlignVCenter,
               metrics.elidedText(fileName(), Qt::ElideMiddle, width() - 4));
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(QRectF(2, textTop + line, width() - 4, line), Qt::AlignHCenter | Qt::AlignVCenter, sizeText());
    if (isDragging())
        drawOutline(p, size(), phase());
}

void FDAttachmentWell::focusInEvent(QFocusEvent* event)
{
    RNAttachmentWell::focusInEvent(event);
    // The ring is drawn by paintEvent alone, so a change of focus needs a repaint.
    update();
}

void FDAttachmentWell::focusOutEvent(QFocusEvent* event)
{
    RNAttachmentWell::focusOutEvent(event);
    update();
}
