/*
 * Paints the whole pull-down from title_, so neither the button's own text nor the style's menu
 * arrow appears; opening the menu is left to QPushButton.
 */
#include "scripting/find/KTFileFindPopupButton.h"

#include "scripting/find/KTFileFindGradientButton.h"

#include <QPainter>

KTFileFindPopupButton::KTFileFindPopupButton(QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void KTFileFindPopupButton::setMenuTitle(const QString& title)
{
    title_ = title;
    update();
}

void KTFileFindPopupButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At height 17 the capsule runs from y 1 to 16; the radius 7.5 is half its height, so the ends
    // are semicircles.
    const QRectF capsule(3.5, (height() - 16) / 2.0 + 0.5, width() - 4, 15);
    KTFileFindGradientButton::paintBezel(p, capsule, 7.5, isDown());
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor::fromRgbF(0.22f, 0.22f, 0.22f));
    p.drawText(QRectF(rect()).translated(4, 1), Qt::AlignCenter, title_);
    // The painter holds its own copy of the font, so each change of f needs another setFont.
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(width() - 14, 1, 12, height() - 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("▾"));
    if (title_ == QLatin1String("History")) {
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRectF(7, -2, 16, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("◷"));
    }
}
