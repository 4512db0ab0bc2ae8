/*
 * Paints a flat, clickable image scaled into the widget, or a text glyph when the image cannot be
 * loaded. The setters only store names and ask for a repaint; paintEvent() chooses between the
 * normal and the alternate set at each painting from the checked state.
 */
#include "scripting/find/KTFileFindBorderlessButton.h"

#include "platform/KTImage.h"

#include <QPainter>

KTFileFindBorderlessButton::KTFileFindBorderlessButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void KTFileFindBorderlessButton::setImage(const QString& name, const QString& glyph)
{
    imageName_ = name;
    glyph_ = glyph;
    update();
}

void KTFileFindBorderlessButton::setAlternateImage(const QString& name, const QString& glyph)
{
    alternateName_ = name;
    alternateGlyph_ = glyph;
    update();
}

void KTFileFindBorderlessButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Being checked is not enough: without an alternate name the normal image and glyph stay, the
    // same rule as in imageName().
    const bool alternate = isChecked() && !alternateName_.isEmpty();
    const QPixmap image = KTImage::named(alternate ? alternateName_ : imageName_);
    if (!image.isNull()) {
        // A 16 x 16 image in a 40 x 20 button becomes 20 x 20 and is drawn at x = 10, y = 0.
        const QPixmap scaled = image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        return;
    }
    if (alternate) {
        p.setBrush(QColor::fromRgbF(0.30f, 0.45f, 0.75f));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 4, 4);
        p.setPen(Qt::white);
    } else {
        p.setPen(QColor::fromRgbF(0.30f, 0.30f, 0.30f));
    }
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(qMin(height(), 14));
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, alternate ? alternateGlyph_ : glyph_);
}
