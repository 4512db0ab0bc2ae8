#pragma once
// The program's own drawn alert, shown as a sheet on a document window: an icon, a title made of
// plain and bold runs, and up to three buttons (main, secondary, cancel) in a bar along its
// bottom edge. Clicking a button (or Return for the main button, Escape for cancel) ends the
// sheet and reports the choice: didEnd(), and the delegate's
// documentAlertSheetDidEnd(sheet) when it answers it; chosenButton() tells which.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QPointer>

class QDialog;
class QWidget;
class KTDocumentAlertView;
class KTDocumentAlertBottomBar;

class KTDocumentAlertSheet : public QObject {
    Q_OBJECT
public:
    enum Button { NoButton = -1, MainButton = 0, SecondaryButton = 1, CancelButton = 2 };
    using TitleRun = QPair<QString, bool>;  // text, bold

    explicit KTDocumentAlertSheet(QObject* parent = nullptr);
    ~KTDocumentAlertSheet() override;

    QPixmap icon() const { return icon_; }
    void setIcon(const QPixmap& icon) { icon_ = icon; }
    QList<TitleRun> title() const { return title_; }
    void setTitle(const QList<TitleRun>& title) { title_ = title; }
    QString message() const { return message_; }
    void setMessage(const QString& message) { message_ = message; }
    QString mainButtonTitle() const { return mainButtonTitle_; }
    void setMainButtonTitle(const QString& title) { mainButtonTitle_ = title; }
    QString secondaryButtonTitle() const { return secondaryButtonTitle_; }
    void setSecondaryButtonTitle(const QString& title) { secondaryButtonTitle_ = title; }
    QString cancelButtonTitle() const { return cancelButtonTitle_; }
    void setCancelButtonTitle(const QString& title) { cancelButtonTitle_ = title; }
    // The title of a button by index (main, secondary, cancel).
    QString buttonTitle(int index) const;

    // Begins the sheet on the window (window-modal, returns at once).
    void runModalForWindow(QWidget* window, QObject* delegate);
    bool isRunning() const;
    QWidget* hostWindow() const { return hostWindow_; }
    QDialog* window() const { return window_; }
    KTDocumentAlertView* view() const { return view_; }
    KTDocumentAlertBottomBar* bottomBar() const { return bottomBar_; }
    int chosenButton() const { return chosen_; }

public slots:
    void mainButton(QObject* sender = nullptr);
    void secondaryButton(QObject* sender = nullptr);
    void cancelButton(QObject* sender = nullptr);

signals:
    void didEnd(int button);

private:
    void endWith(int button);

    QPointer<QWidget> hostWindow_;
    QDialog* window_ = nullptr;
    KTDocumentAlertView* view_ = nullptr;
    KTDocumentAlertBottomBar* bottomBar_ = nullptr;
    QPointer<QObject> delegate_;
    QPixmap icon_;
    QList<TitleRun> title_;
    QString message_;
    QString mainButtonTitle_;
    QString secondaryButtonTitle_;
    QString cancelButtonTitle_;
    int chosen_ = NoButton;
};
