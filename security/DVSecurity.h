#pragma once
// The security-level sheet of a document window: a choice of "Unsecured", "Low" and "High",
// then a confirmation page that says what the chosen level does, with Yes and No in the places
// of OK and Cancel. Yes stores the level in the document:
//   Unsecured  the document opens without asking for a login (its users are kept)
//   Low        several administrators; the login is asked for when the document opens
//   High       one administrator: every other user loses the administrator flag, leaving the
//              logged-in administrator (the first administrator of the list when no one has
//              logged in) as the only one
// Only an administrator's login opens it; the document refuses the change otherwise.

#include "core/data/KTDocumentServices.h"
#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QObject>
#include <QPointer>

class QButtonGroup;
#include <QDialog>
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class DVSecurity : public QObject {
    Q_OBJECT
public:
    // The sheet for the current document; nothing when there is none or its login is not an
    // administrator's (then it beeps).
    static DVSecurity* openForCurrent();
    // Builds the sheet (it belongs to the sheet window, which goes when the sheet ends).
    explicit DVSecurity(KTDocumentServices* document);
    void open();

    void okButton(QObject* sender = nullptr);
    void cancelButton(QObject* sender = nullptr);
    void a1();
    void b1();
    // Gives the buttons their titles and lets them trade places, then enables both.
    void swapButtons(const QString& okTitle, const QString& cancelTitle);

    static QString confirmationText(const QString& title);
    static int levelForTitle(const QString& title);
    // The High level's rule: every user but `keep` (or, when `keep` is no administrator, the
    // first administrator of the list) loses "Admin".
    static void keepSoleAdministrator(const KTList& users, const KTDict& keep);

    QDialog* secWindow() const { return secWindow_; }
    QPushButton* okButtonControl() const { return okButton_; }
    QPushButton* cancelButtonControl() const { return cancelButton_; }
    QLabel* confirmView() const { return confirmView_; }
    QWidget* mainView() const { return mainView_; }
    QString selectedTitle() const;
    void select(const QString& title);

private:
    void endSheet();

    KTDocumentServices::Pointer document_;
    QPointer<QDialog> secWindow_;
    QWidget* mainWindow_ = nullptr;
    QLabel* mainTitle_ = nullptr;
    QLabel* confirmTitle_ = nullptr;
    QWidget* mainView_ = nullptr;
    QLabel* confirmView_ = nullptr;
    QButtonGroup* radioButtons_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
