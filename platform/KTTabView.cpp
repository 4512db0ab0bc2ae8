/*
 * Keeps an ordered list of items next to a stacked layout that holds their views. Inserting,
 * removing, selecting and replacing a view all end in showSelectedView() when the visible page may
 * change. Delegate calls can run code that alters this object, so the list and selection are
 * updated before the delegate hears of a finished change.
 */
#include "platform/KTTabView.h"

#include "platform/KTTabViewItem.h"

#include <QStackedLayout>

KTTabView::KTTabView(QWidget* parent)
    : QWidget(parent)
    , stack_(new QStackedLayout(this))
    , empty_(new QWidget(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    // Shown whenever there is no selected item or it has no view.
    stack_->addWidget(empty_);
}

KTTabView::~KTTabView()
{
    const auto items = items_;
    items_.clear();
    for (const auto& item : items) {
        if (!item)
            continue;
        // An item's destructor calls removeTabViewItem() on its tab view; clearing the link first
        // keeps it from calling back into this half-destroyed object.
        item->tabView_ = nullptr;
        delete item.data();
    }
}

KTTabViewItem* KTTabView::selectedTabViewItem() const
{
    return selected_;
}

QList<KTTabViewItem*> KTTabView::tabViewItems() const
{
    QList<KTTabViewItem*> out;
    for (const auto& item : items_)
        if (item)
            out.append(item.data());
    return out;
}

KTTabViewItem* KTTabView::tabViewItemAtIndex(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index).data() : nullptr;
}

int KTTabView::indexOfTabViewItem(const KTTabViewItem* item) const
{
    if (!item)
        return -1;
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).data() == item)
            return i;
    return -1;
}

KTTabViewDelegate* KTTabView::tabDelegate() const
{
    // Null when no delegate is set, when it has been destroyed, or when it does not implement the
    // interface.
    return dynamic_cast<KTTabViewDelegate*>(delegate_.data());
}

void KTTabView::addTabViewItem(KTTabViewItem* item)
{
    insertTabViewItem(item, int(items_.size()));
}

void KTTabView::insertTabViewItem(KTTabViewItem* item, int index)
{
    if (!item || indexOfTabViewItem(item) >= 0)
        return;
    // Leaving the old tab view schedules the item's deletion for the next event loop run;
    // setTabView(this) below happens before that, so the item survives the move.
    if (item->tabView_)
        item->tabView_->removeTabViewItem(item);
    index = qBound(0, index, int(items_.size()));
    items_.insert(index, item);
    item->setTabView(this);
    adoptView(item->view());
    if (!selected_)
        selectTabViewItem(item);
    if (auto* d = tabDelegate())
        d->tabViewDidChangeNumberOfTabViewItems(this);
}

void KTTabView::removeTabViewItem(KTTabViewItem* item)
{
    const int index = indexOfTabViewItem(item);
    if (index < 0)
        return;
    items_.removeAt(index);
    releaseView(item->view());
    item->setTabView(nullptr);
    if (selected_ == item) {
        selected_ = nullptr;
        // The list is already shorter here. Removing B from A, B, C (index 1) selects C, now at 1;
        // removing C (index 2) gives min(2, 1) = 1, which is B.
        if (!items_.isEmpty())
            selectTabViewItem(items_.at(qMin(index, int(items_.size()) - 1)));
        else
            showSelectedView();
    }
    if (auto* d = tabDelegate())
        d->tabViewDidChangeNumberOfTabViewItems(this);
}

void KTTabView::selectTabViewItem(KTTabViewItem* item)
{
    if (!item || indexOfTabViewItem(item) < 0 || selected_ == item)
        return;
    KTTabViewDelegate* d = tabDelegate();
    if (d && !d->tabViewShouldSelect(this, item))
        return;
    if (d)
        d->tabViewWillSelect(this, item);
    selected_ = item;
    showSelectedView();
    // Fetched again because the earlier calls may have replaced or destroyed the delegate.
    if ((d = tabDelegate()))
        d->tabViewDidSelect(this, item);
}

void KTTabView::selectTabViewItemAtIndex(int index)
{
    selectTabViewItem(tabViewItemAtIndex(index));
}

void KTTabView::selectPreviousTabViewItem()
{
    const int index = indexOfTabViewItem(selected_);
    if (index > 0)
        selectTabViewItemAtIndex(index - 1);
}

void KTTabView::selectNextTabViewItem()
{
    const int index = indexOfTabViewItem(selected_);
    // With nothing selected the index is -1; without the first test, -1 + 1 would select the first
    // item.
    if (index >= 0 && index + 1 < items_.size())
        selectTabViewItemAtIndex(index + 1);
}

void KTTabView::itemViewChanged(KTTabViewItem* item, QWidget* oldView)
{
    if (oldView)
        releaseView(oldView);
    // Relies on the item having stored its new view before it calls here, as setView() does.
    adoptView(item->view());
    showSelectedView();
}

void KTTabView::adoptView(QWidget* view)
{
    if (view && stack_->indexOf(view) < 0)
        stack_->addWidget(view);
}

void KTTabView::releaseView(QWidget* view)
{
    if (!view || stack_->indexOf(view) < 0)
        return;
    stack_->removeWidget(view);
    view->hide();
    // Unparented so that this widget's destruction does not delete a view that belongs to its
    // item.
    view->setParent(nullptr);
}

void KTTabView::showSelectedView()
{
    QWidget* view = selected_ ? selected_->view() : nullptr;
    if (view) {
        adoptView(view);
        stack_->setCurrentWidget(view);
    } else {
        stack_->setCurrentWidget(empty_);
    }
}
