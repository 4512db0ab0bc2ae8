#pragma once
// The welcome window, shown when no document is open: the recent documents, and buttons to make
// a new document, open one or quit. One instance for the whole run; closing its window only
// hides it.

#include <QObject>
#include <QPointer>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QWidget;

class DVWelcomeScreen : public QObject {
    Q_OBJECT
public:
    static DVWelcomeScreen* sharedWelcome();
    static QWidget* sharedWelcomeWindow();

    QWidget* welcomeWindow() const { return window_; }
    QListWidget* recentItemsTable() const { return recent_; }
    QStringList source() const { return source_; }

    void new_();
    void open();
    void quit();
    void clearRecents();
    void reloadTable();
    // Opens the chosen recent document when it still exists, then closes the window.
    void doubleClicked(QListWidgetItem* item);

private:
    DVWelcomeScreen();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> window_;
    QListWidget* recent_ = nullptr;
    QStringList source_;
};
