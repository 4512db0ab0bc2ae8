#include "shell/tabs/TBTabItemIdentifier.h"

#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTEnvironment.h"
#include "platform/KTWorkHold.h"
#include "shell/tabs/TBBlankInfoView.h"
#include "shell/tabs/TBPreviewController.h"
#include "shell/tabs/TBTabDocument.h"
#include "shell/tabs/TBView.h"
#include "toolkit/controls/KTRefusalTip.h"

TBTabItemIdentifier::TBTabItemIdentifier() = default;
TBTabItemIdentifier::~TBTabItemIdentifier() = default;

TBView* TBTabItemIdentifier::tabBar() const { return tabBar_; }
void TBTabItemIdentifier::setTabBar(TBView* tabBar) { tabBar_ = tabBar; }
TBTabItemLayer* TBTabItemIdentifier::view() const { return view_; }
void TBTabItemIdentifier::setView(TBTabItemLayer* view) { view_ = view; }
KTTabViewItem* TBTabItemIdentifier::item() const { return item_; }
void TBTabItemIdentifier::setItem(KTTabViewItem* item) { item_ = item; }

QString TBTabItemIdentifier::name() const
{
    return item_ ? item_->label() : QString();
}

QWidget* TBTabItemIdentifier::itemview() const
{
    return item_ ? item_->view() : nullptr;
}

void TBTabItemIdentifier::refreshTabBar()
{
    if (tabBar_)
        tabBar_->displayEverything();
}

bool TBTabItemIdentifier::canClose() const
{
    KTTabView* tabView = item_ ? item_->tabView() : nullptr;
    if (tabView && tabView->numberOfTabViewItems() == 1 && qobject_cast<TBBlankInfoView*>(item_->view()))
        return false;
    // Work of the tab that lets the window's events run (a print, a question) keeps it open.
    if (item_ && KTWorkHold::holdsWithin(item_->view()))
        return false;
    return true;
}

void TBTabItemIdentifier::close()
{
    KTTabView* tabView = item_ ? item_->tabView() : nullptr;
    if (!tabView)
        return;
    if (KTWorkHold::holdsWithin(item_->view())) {
        KTEnvironment::beep();
        return;
    }
    const int count = tabView->numberOfTabViewItems();
    if (count == 1 && qobject_cast<TBBlankInfoView*>(item_->view()))
        return;
    // What is typed in the tab is stored before it goes. A text its field refuses keeps the tab:
    // it is shown with the text where it was typed and the field's words beside it.
    if (item_->view() && !KTRefusalTip::bringInEditsWithin(item_->view())) {
        tabView->selectTabViewItem(item_);
        return;
    }
    QPointer<TBTabItemIdentifier> self(this);
    QPointer<KTTabViewItem> item = item_;
    QPointer<TBView> bar = tabBar_;
    tabView->removeTabViewItem(item);
    TBPreviewController::sharedController()->hideIfItem(item);
    if (count != 1) {
        // The closed tab's controller writes its pending edits into the document.
        if (bar && item)
            bar->tabViewDidClose(tabView, item);
        if (bar)
            bar->displayEverything();
        return;
    }
    // The last tab was closed: its controller cleans up and a blank tab takes its place.
    auto* doc = bar ? dynamic_cast<TBTabDocument*>(bar->document()) : nullptr;
    if (doc && item)
        doc->documentDidSwitchFromView(item->view(), nullptr);
    if (bar)
        bar->addButton(nullptr);
    if (doc) {
        KTTabViewItem* selected = tabView->selectedTabViewItem();
        doc->documentDidSwitchFromView(nullptr, selected ? selected->view() : nullptr);
    }
}

void TBTabItemIdentifier::createNewTab()
{
    if (tabBar_)
        tabBar_->createNewViewForIdentifier(this);
    KTTabView* tabView = tabBar_ ? tabBar_->tabView() : nullptr;
    if (!tabView || !item_)
        return;
    tabBar_->beginIgnoringAnimations();
    tabView->addTabViewItem(item_);
    tabBar_->endIgnoringAnimations();
}

void TBTabItemIdentifier::replaceCurrentTabWithItemAndMakeActive()
{
    KTTabView* tabView = tabBar_ ? tabBar_->tabView() : nullptr;
    if (!tabView || !item_)
        return;
    KTTabViewItem* current = tabView->selectedTabViewItem();
    tabBar_->createNewViewForIdentifier(this);
    tabView->insertTabViewItem(item_, current ? tabView->indexOfTabViewItem(current) : tabView->numberOfTabViewItems());
    if (current)
        tabView->removeTabViewItem(current);
    tabView->selectTabViewItem(item_);
    tabBar_->displayEverything();
}

void TBTabItemIdentifier::makeActive()
{
    KTTabView* tabView = item_ ? item_->tabView() : nullptr;
    if (tabView)
        tabView->selectTabViewItem(item_);
    if (tabBar_)
        tabBar_->displayEverything();
}
