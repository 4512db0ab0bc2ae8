#pragma once
// The tab bar above the tab area of a document window: paints its background, holds one
// TBTabItemLayer per tab, lays the tabs out left to right at a fixed width (1 px overlap),
// lists the tabs that do not fit in the overflow pop-up, routes the mouse to the tab under the
// pointer, rearranges the tabs while one is dragged, starts the hover preview, and passes the
// tab view's notices on to the document.
//
// Setting up a document window's tabs:
//     bar->setTabView(tabView); bar->setAddTabButton(addButton); bar->setOverflowButton(overflow);
//     bar->setDocument(document); bar->awakeFromNib();
//     manager->setDocument(document); manager->setTabbar(bar); manager->setTabview(tabView);
//     document->setTabManager(manager); document->setTabView(tabView); document->setTabBar2(bar);
// and the window answers DVTabWindowHost (toolbars, mode table, its document).

#include "platform/KTTabView.h"
#include "shell/tabs/TBTabItemLayer.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QPainter;
class QPropertyAnimation;
class TBButton;
class TBPopupButton;
class TBTabItemIdentifier;

class TBView : public QWidget, public KTTabViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kTabWidth = 134;

    explicit TBView(QWidget* parent = nullptr);
    ~TBView() override;

    // Set-up once the tab view, buttons and document are known: becomes the tab view's
    // delegate and gives every item an identifier and a tab.
    void awakeFromNib();

    KTTabView* tabView() const { return tabView_; }
    void setTabView(KTTabView* tabView) { tabView_ = tabView; }
    QObject* document() const { return document_; }
    void setDocument(QObject* document) { document_ = document; }
    TBButton* addTabButton() const;
    void setAddTabButton(TBButton* button);
    TBPopupButton* overflowButton() const;
    void setOverflowButton(TBPopupButton* button);

    static void drawBackgroundInRect(QPainter& painter, const QRectF& rect, bool flipped, bool light, bool hover);
    static bool isMainWindow(const QWidget* widget);

    void refreshOverflowMenuItems();
    void overflow(QAction* menuItem);
    void beginIgnoringAnimations();
    void endIgnoringAnimations();
    void addButton(QObject* sender);
    TBTabItemIdentifier* createItemAndView();
    void createNewViewForIdentifier(TBTabItemIdentifier* ident);
    void displayEverything();
    void draggingTab(TBTabItemIdentifier* dragged);
    void layoutSublayersOfLayer();
    void resetItems();
    void resetOrdering();
    void bringViewToFront(TBTabItemLayer* layer);
    void previewWindowHoverTimerFire();

    enum class Selector { MouseDown, MouseDragged, MouseUp, MouseMoved };
    // Location in the bar's coordinates.
    TBTabItemLayer* sendEventToSublayers(const TBLayerEvent& event, Selector selector, TBTabItemLayer* layer);

    // The tab layers, rear-most first.
    QList<TBTabItemLayer*> sublayers() const;
    TBTabItemLayer* selectingView() const { return selectingView_; }
    TBTabItemLayer* lastHover() const { return lastHover_; }

    // A tab's frame changed: its widget follows, animated or at once as the current
    // transaction says.
    void layerFrameChanged(TBTabItemLayer* layer);
    // Ends every running tab animation at its final state.
    void finishAnimations();

    // Delayed calls (the hover check); tests replace it to drive the delay themselves.
    using Scheduler = std::function<void(int ms, QObject* context, std::function<void()> call)>;
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

    // Tab view delegate.
    bool tabViewShouldSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewWillSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidSelect(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewWillClose(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidClose(KTTabView* tabView, KTTabViewItem* item) override;
    void tabViewDidChangeNumberOfTabViewItems(KTTabView* tabView) override;

    static bool sortTabItem(KTTabViewItem* a, KTTabViewItem* b);

    // The tip of the tab at a location of the bar: its label and, for an object's view, what
    // the tab shows ("Books — Table Design", "Books — Table Data"), since the design,
    // the grid and a form of one table all carry the table's name. Empty where no tab is.
    QString toolTipAt(const QPoint& location) const;
    static QString toolTipFor(const QString& label, const QString& type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

public:
    // The mouse handlers, callable with a location in the bar's coordinates.
    void mouseDown(const TBLayerEvent& event);
    void mouseDragged(const TBLayerEvent& event);
    void mouseUp(const TBLayerEvent& event);
    void mouseMoved(const TBLayerEvent& event);
    void mouseExited();

private:
    void addSublayer(TBTabItemLayer* layer);
    void removeSublayer(TBTabItemLayer* layer);
    TBTabItemLayer* newLayer(TBTabItemIdentifier* ident);
    TBTabItemLayer* layerOf(KTTabViewItem* item) const;
    void mainStateChanged();
    int currentDuration() const;

    QPointer<KTTabView> tabView_;
    QPointer<TBButton> addButton_;
    QPointer<TBPopupButton> overflowButton_;
    QPointer<QObject> document_;
    QPointer<TBTabItemLayer> selectingView_;
    bool resettingOrdering_ = false;
    QPointer<TBTabItemLayer> lastHover_;
    QList<QPointer<TBTabItemLayer>> sublayers_;
    QList<int> transactions_;  // animation durations in ms; 0: animations off
    QList<QPointer<QPropertyAnimation>> animations_;
    Scheduler scheduler_;
};
