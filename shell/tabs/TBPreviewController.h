#pragma once
// The hover preview of tabs: one small borderless window, shared by the whole application, that
// shows a picture of a tab's contents in a bubble under the tab. While it is open the picture of
// the selected tab is renewed three times a second.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>

class KTTabViewItem;
class TBPreviewWindow;
class TBTabContentsPreviewView;
class QWidget;

class TBPreviewController : public QObject {
    Q_OBJECT
public:
    static TBPreviewController* sharedController();

    void showOnWindow(QWidget* window, KTTabViewItem* tabItem);
    void refreshRepersentation();
    void hide();
    void hideIfItem(KTTabViewItem* tabItem);

    bool isOpen() const { return isOpen_; }
    void setIsOpen(bool open) { isOpen_ = open; }
    KTTabViewItem* subject() const;
    void setSubject(KTTabViewItem* subject);
    double timeIntervalSinceClose() const { return timeIntervalSinceClose_; }
    void setTimeIntervalSinceClose(double t) { timeIntervalSinceClose_ = t; }

    TBPreviewWindow* previewWindow();
    TBTabContentsPreviewView* previewView();
    QWidget* hostWindow() const { return hostWindow_; }

    // Where the preview of a tab goes (screen coordinates, top-left origin).
    static QRectF frameFor(QWidget* window, KTTabViewItem* tabItem);
    // The picture of a view with its transparency.
    static QImage snapshot(QWidget* view);

    // Delayed calls (the renewal); tests replace it to drive the delay themselves. A renewal
    // step pending with the previous scheduler no longer counts as scheduled.
    using Scheduler = std::function<void(int ms, QObject* context, std::function<void()> call)>;
    void setScheduler(Scheduler scheduler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBPreviewController();
    ~TBPreviewController() override;

    QPointer<QWidget> hostWindow_;
    QPointer<KTTabViewItem> subject_;
    // Made once; made again only when the window it was attached to took it down with it.
    void ensureWindow();
    QPointer<TBPreviewWindow> previewWindow_;
    QPointer<TBTabContentsPreviewView> previewView_;
    double timeIntervalSinceClose_ = 0;
    bool isOpen_ = false;
    bool alreadyRefreshing_ = false;
    Scheduler scheduler_;
};
