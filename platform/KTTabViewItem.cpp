#include "platform/KTTabViewItem.h"

#include "platform/KTTabView.h"
#include "platform/KTWorkHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

KTTabViewItem::KTTabViewItem(QObject* identifier)
{
    setIdentifier(identifier);
}

KTTabViewItem::~KTTabViewItem()
{
    if (tabView_)
        tabView_->removeTabViewItem(this);
    deleteView(view_);
}

int KTTabViewItem::retireEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

void KTTabViewItem::deleteView(QWidget* view)
{
    if (!view)
        return;
    // Work inside the view that lets the window's events run (a print, a question) still uses
    // it: it goes once that work has ended.
    KTWorkHold::deleteWhenFree(view, [view = QPointer<QWidget>(view)] {
        if (!view)
            return;
        QEvent retire{static_cast<QEvent::Type>(retireEventType())};
        QCoreApplication::sendEvent(view, &retire);
    });
}

void KTTabViewItem::setLabel(const QString& label)
{
    if (label_ == label)
        return;
    label_ = label;
    emit labelChanged();
}

void KTTabViewItem::setIdentifier(QObject* identifier)
{
    if (identifier_ == identifier)
        return;
    if (identifier_ && identifier_->parent() == this)
        identifier_->deleteLater();
    identifier_ = identifier;
    if (identifier && !identifier->parent())
        identifier->setParent(this);
}

void KTTabViewItem::setView(QWidget* view)
{
    if (view_ == view)
        return;
    QWidget* old = view_;
    view_ = view;
    if (tabView_)
        tabView_->itemViewChanged(this, old);
    else if (view)
        view->hide();
    if (old) {
        old->hide();
        old->setParent(nullptr);
        if (KTWorkHold::holdsWithin(old) || KTWorkHold::nestedLoopRuns())
            deleteView(old);  // once the work inside it, or the loop, has ended; told to retire first
        else
            old->deleteLater();
    }
}

KTTabView* KTTabViewItem::tabView() const
{
    return tabView_;
}

KTTabViewItem::TabState KTTabViewItem::tabState() const
{
    return tabView_ && tabView_->selectedTabViewItem() == this ? SelectedTab : BackgroundTab;
}

void KTTabViewItem::setTabView(KTTabView* tabView)
{
    tabView_ = tabView;
    if (!tabView) {
        // Removed: kept until the event loop runs again, in case it is added back.
        QPointer<KTTabViewItem> self(this);
        QTimer::singleShot(0, [self] {
            if (self && !self->tabView_ && !self->parent())
                delete self.data();
        });
    }
}
