#pragma once
// The help view (tab type "Help"): a pale blue wash, an animated sky along the top in which
// clouds drift behind an info bubble, and below it the program's help pages (resources under
// ":/help/", shown in a page view: a web view, or a plain text view where this display cannot draw
// web pages). Links between help pages stay in the view; a link to the web opens in the desktop's
// web browser (KTPageView::openOutside); any other address is refused (KTPageView::destinationOf).
//
// The sky runs while the view is shown: refresh() (the tab is shown) builds it and cleanUp()
// (the tab is left) stops and hides it. The view may also stand alone in a window of its own.

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class C9MainView;
class DVWash;
class KTPageView;

class DVHelpViewerController : public QObject,
                               public DVTabController,
                               public DVTabRefresh,
                               public DVTabCleanUp,
                               public DVTabSuperviewDidChange {
    Q_OBJECT
public:
    explicit DVHelpViewerController(QObject* parent = nullptr);
    ~DVHelpViewerController() override;

    DVIdentifiedView* view() override { return view_; }
    void refresh() override;
    void cleanUp() override;
    void superviewDidChange(QObject* sender) override;

    C9MainView* cloudView() const { return cloudView_; }
    DVWash* wash() const { return wash_; }
    KTPageView* pageView() const { return pageView_; }
    QObject* window() const { return window_; }

    // The first help page, and the address of a help page by its file name.
    static QUrl homePage();
    static QUrl pageAddress(const QString& fileName);
    // Shows a help page (an address below ":/help/").
    void showPage(const QUrl& address);

    // Lets the document's tabs open the help view.
    static void registerWithTabs();

private:
    void layOut();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<DVIdentifiedView> view_;
    DVWash* wash_ = nullptr;
    C9MainView* cloudView_ = nullptr;
    KTPageView* pageView_ = nullptr;
    QPointer<QObject> window_;
};
