/*
 * Handles mouse presses and releases on an image label, with the tag choosing between hiding the
 * window and calling the target.
 */
#include "toolkit/controls/DVHudButton.h"

#include "toolkit/controls/KTControlImage.h"

#include <QMouseEvent>

DVHudButton::DVHudButton(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void DVHudButton::setImageNamed(const QString& name)
{
    imageName_ = name;
    setPixmap(KTControlImage::named(name));
}

void DVHudButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (tag_ != 1)
        setImageNamed(QStringLiteral("Update"));
}

void DVHudButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (tag_ == 1) {
        window()->hide();
        return;
    }
    setImageNamed(QStringLiteral("Update Normal"));
    // A target that has been deleted or does not implement the interface gives null, and no call
    // is made.
    if (auto* target = dynamic_cast<DVHudButtonTarget*>(target_.data()))
        target->updateButton(this);
}
