#pragma once
// A web page shown in a tab or a window of its own. The program has no web engine: the view names
// the address and hands it to the desktop's web browser on request, so nothing is loaded here.

#include "shell/tabs/DVIdentifiedView.h"

#include <QObject>
#include <QPointer>
#include <QString>

class DVIdentifiedView;
class QWidget;

class KTBrowserView : public QObject {
    Q_OBJECT
public:
    explicit KTBrowserView(const QString& url, QObject* parent = nullptr);
    ~KTBrowserView() override;

    QString url() const { return url_; }
    // The view placed in a tab or made a window's content; identifier "Browser View".
    DVIdentifiedView* view() const { return view_; }
    // Hands the address to the desktop's web browser.
    void openInWebBrowser();

private:
    QString url_;
    QPointer<DVIdentifiedView> view_;
};
