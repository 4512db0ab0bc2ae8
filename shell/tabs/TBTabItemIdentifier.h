#pragma once
// The identifier object of every tab: ties the tab view item, its tab in the bar, the bar, the
// icon, the record behind the tab and its tab type together, and opens, selects and closes its
// own tab.

#include "platform/KTDict.h"

#include <QPixmap>
#include <QObject>
#include <QPointer>
#include <QString>

class KTTabViewItem;
class TBTabItemLayer;
class TBView;
class QWidget;

class TBTabItemIdentifier : public QObject {
    Q_OBJECT
public:
    TBTabItemIdentifier();
    ~TBTabItemIdentifier() override;

    QString name() const;       // the item's label
    QWidget* itemview() const;  // the item's view
    void refreshTabBar();
    bool canClose() const;
    void close();
    void createNewTab();
    void replaceCurrentTabWithItemAndMakeActive();
    void makeActive();

    QString type() const { return type_; }
    void setType(const QString& type) { type_ = type; }
    KTDict dict() const { return dict_; }
    void setDict(const KTDict& dict) { dict_ = dict; }
    QPixmap icon() const { return icon_; }
    void setIcon(const QPixmap& icon) { icon_ = icon; }
    TBView* tabBar() const;
    void setTabBar(TBView* tabBar);
    TBTabItemLayer* view() const;
    void setView(TBTabItemLayer* view);
    KTTabViewItem* item() const;
    void setItem(KTTabViewItem* item);

private:
    QPointer<KTTabViewItem> item_;
    QPointer<TBTabItemLayer> view_;
    QPointer<TBView> tabBar_;
    QPixmap icon_;
    KTDict dict_;
    QString type_;
};
