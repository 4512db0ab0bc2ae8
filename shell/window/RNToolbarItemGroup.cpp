/*
 * Ties a list of sub-items to one segment view and keeps the view's fixed size and tooltips in
 * step with it. Item and view share the same list object, so setSubitems() edits it in place and
 * then refreshes the view.
 */
#include "shell/window/RNToolbarItemGroup.h"

#include <cmath>

RNToolbarItemGroup::RNToolbarItemGroup(const QString& identifier, QObject* parent)
    : KTToolbarItem(identifier, parent)
    , subitems_(std::make_shared<QList<QPointer<KTToolbarItem>>>())
{
    groupView_ = new RNToolbarGroupView(QRect(0, 0, 91, 23));
    groupView_->setSubitems(subitems_);
    setView(groupView_);
    fitSize();
}

void RNToolbarItemGroup::fitSize()
{
    const QSize size(int(std::lround(groupView_->recommendedWidth())), 23);
    groupView_->resize(size);
    groupView_->setFixedSize(size);
    setMinSize(size);
    setMaxSize(size);
}

void RNToolbarItemGroup::setSubitems(const QList<KTToolbarItem*>& items)
{
    // Sub-items that are not in the new list are deleted later, not at once, so one whose own
    // action replaces the list stays valid until that action returns.
    for (const auto& old : *subitems_)
        if (old && old->parent() == this && !items.contains(old.data()))
            old->deleteLater();
    subitems_->clear();
    for (KTToolbarItem* item : items) {
        if (item)
            item->setParent(this);
        // A null entry is kept and takes up an empty segment.
        subitems_->append(item);
    }
    fitSize();
    groupView_->refreshTooltips();
    groupView_->update();
}

QList<KTToolbarItem*> RNToolbarItemGroup::subitems() const
{
    QList<KTToolbarItem*> list;
    for (const auto& item : *subitems_)
        list.append(item.data());
    return list;
}

void RNToolbarItemGroup::setCurrentSegment(int segment)
{
    groupView_->setCurrentSegment(segment);
}

void RNToolbarItemGroup::setEnabled(bool enabled)
{
    KTToolbarItem::setEnabled(enabled);
    groupView_->setEnabled(enabled);
}
