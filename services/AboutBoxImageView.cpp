/*
 * Shows a named picture centred in a label and writes the application version over it, at a place
 * and size that follow the picture's scale. The name goes through setImageNamed to the label's
 * pixmap, which each paint reads back to find where the picture lies. A press closes the container
 * window, which has to be set beforehand.
 */
#include "services/AboutBoxImageView.h"

#include "platform/KTImage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

AboutBoxImageView::AboutBoxImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AboutBoxImageView::setImageNamed(const QString& name)
{
    imageName_ = name;
    setPixmap(KTImage::named(name));
}

void AboutBoxImageView::awakeFromNib_()
{
    // Every system this program runs on offers what the Leopard picture needs.
    setImageNamed(QStringLiteral("About Box Leopard"));
}

void AboutBoxImageView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Null when no container was set or when it has since been deleted; the press is then
    // swallowed.
    if (windowContainer_)
        windowContainer_->close();
}

void AboutBoxImageView::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    const QString version = QCoreApplication::applicationVersion();
    const QPixmap shown = pixmap();
    if (version.isEmpty() || shown.isNull())
        return;
    // The pictures are 440 x 260; the version's baseline lies at (186, 116) of the picture.
    const QSize size = shown.deviceIndependentSize().toSize();
    const QRect picture = QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
    // A picture 220 wide gives 0.5: the baseline starts at (93, 58) and the font size of 6 is
    // raised to 8.
    const qreal scale = picture.width() / 440.0;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = this->font();
    font.setPixelSize(qMax(8, qRound(12 * scale)));
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 191));
    p.drawText(picture.topLeft() + QPointF(186 * scale, 116 * scale), QStringLiteral("Version %1").arg(version));
}
