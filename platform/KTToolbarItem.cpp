/*
 * Holds the data of one toolbar item and emits changed() when its displayed state changes, which
 * the toolbar's button for it uses to refresh. A click comes back through sendAction().
 */
#include "platform/KTToolbarItem.h"

#include "platform/KTTargetAction.h"

KTToolbarItem::KTToolbarItem(const QString& identifier, QObject* parent)
    : QObject(parent)
    , identifier_(identifier)
{
}

KTToolbarItem::~KTToolbarItem()
{
    // A view never placed in a toolbar is still ours.
    if (view_ && !view_->parent())
        delete view_;
}

void KTToolbarItem::setLabel(const QString& label)
{
    label_ = label;
    emit changed();
}

void KTToolbarItem::setToolTip(const QString& tip)
{
    toolTip_ = tip;
    emit changed();
}

void KTToolbarItem::setImage(const QPixmap& image)
{
    image_ = image;
    emit changed();
}

bool KTToolbarItem::sendAction()
{
    return KTTargetAction::send(target_, action_, this);
}

void KTToolbarItem::setView(QWidget* view)
{
    view_ = view;
    emit changed();
}

void KTToolbarItem::setMinSize(const QSize& size)
{
    minSize_ = size;
    // An invalid size is stored but leaves the view's own minimum alone.
    if (view_ && size.isValid())
        view_->setMinimumSize(size);
}

void KTToolbarItem::setMaxSize(const QSize& size)
{
    maxSize_ = size;
    if (view_ && size.isValid())
        view_->setMaximumSize(size);
}

void KTToolbarItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // A view of the item's own is switched directly; an image button follows through changed()
    // instead.
    if (view_)
        view_->setEnabled(enabled);
    emit changed();
}
