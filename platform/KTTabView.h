#pragma once
// A stack of pages of which one is shown, with no tabs of its own: the tab bar draws them.
// Items keep their order; selecting an item shows its view. The delegate hears the selection
// and the changes of the number of items; every message is optional.

#include <QList>
#include <QPointer>
#include <QWidget>

class KTTabViewItem;
class QStackedLayout;

class KTTabViewDelegate {
public:
    virtual ~KTTabViewDelegate() = default;
    virtual bool tabViewShouldSelect(class KTTabView*, KTTabViewItem*) { return true; }
    virtual void tabViewWillSelect(class KTTabView*, KTTabViewItem*) {}
    virtual void tabViewDidSelect(class KTTabView*, KTTabViewItem*) {}
    virtual void tabViewWillClose(class KTTabView*, KTTabViewItem*) {}
    virtual void tabViewDidClose(class KTTabView*, KTTabViewItem*) {}
    virtual void tabViewDidChangeNumberOfTabViewItems(class KTTabView*) {}
};

class KTTabView : public QWidget {
    Q_OBJECT
public:
    explicit KTTabView(QWidget* parent = nullptr);
    ~KTTabView() override;

    QList<KTTabViewItem*> tabViewItems() const;
    int numberOfTabViewItems() const { return int(items_.size()); }
    KTTabViewItem* tabViewItemAtIndex(int index) const;
    int indexOfTabViewItem(const KTTabViewItem* item) const;  // -1 when not here

    // The first item added to an empty tab view becomes the selected one.
    void addTabViewItem(KTTabViewItem* item);
    void insertTabViewItem(KTTabViewItem* item, int index);
    // Removing the selected item selects its right neighbour (or the new last item).
    void removeTabViewItem(KTTabViewItem* item);

    KTTabViewItem* selectedTabViewItem() const;
    void selectTabViewItem(KTTabViewItem* item);
    void selectTabViewItemAtIndex(int index);
    void selectPreviousTabViewItem();
    void selectNextTabViewItem();

    // Not owned; the tab bar.
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Called by an item whose view was replaced.
    void itemViewChanged(KTTabViewItem* item, QWidget* oldView);

private:
    KTTabViewDelegate* tabDelegate() const;
    void showSelectedView();
    void adoptView(QWidget* view);
    void releaseView(QWidget* view);

    QList<QPointer<KTTabViewItem>> items_;
    QPointer<KTTabViewItem> selected_;
    QPointer<QObject> delegate_;
    QStackedLayout* stack_;
    QWidget* empty_;
};
