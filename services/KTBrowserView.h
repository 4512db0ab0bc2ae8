#pragma once
// A web page shown in a tab or a window of its own. The program has no web engine: the view names
// the address and hands it to the desktop's web browser on request, so nothing is loaded here.

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>
#include <QString>

class DVIdentifiedView;
class QWidget;

class KTBrowserView : public QObject, public DVTabController {
    Q_OBJECT
public:
    explicit KTBrowserView(const QString& url, QObject* parent = nullptr);
    ~KTBrowserView() override;

    QString url() const { return url_; }
    // The view placed in a tab or made a window's content; identifier "Browser View".
    DVIdentifiedView* view() override { return view_; }
    // The document opens web pages in tabs through the tab controller factory.
    static void registerWithTabs();
    // Hands the address to the desktop's web browser.
    void openInWebBrowser();

private:
    QString url_;
    QPointer<DVIdentifiedView> view_;
};
