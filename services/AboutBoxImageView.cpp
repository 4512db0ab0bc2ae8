#include "services/AboutBoxImageView.h"

#include "platform/KTImage.h"

#include <QMouseEvent>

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
    if (windowContainer_)
        windowContainer_->close();
}
