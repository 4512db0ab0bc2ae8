#pragma once
// The login window of a document that has users: one entry per user and a password field. The
// document's window stays hidden until a right password is given; then the user's login is handed
// to the document and its window is shown. Closing the login window closes the document.

#include "platform/KTDict.h"

#include <QDialog>
#include <QPointer>

class MyDocument;
class QLabel;
class QLineEdit;
class QListWidget;

class DVLoginController : public QDialog {
    Q_OBJECT
public:
    DVLoginController(MyDocument* document, const KTList& users, const QString& callback = QString(),
                      QWidget* parent = nullptr);

    // Makes documents with users ask for a login when their window opens.
    static void install();

    // The stored form of a password: Base64 of its SHA-1 digest.
    static QString passwordDigest(const QString& password);
    // A user whose stored digest is empty cannot log in.
    static bool checkPassword(const KTDict& user, const QString& password);

    // Logs in the user at the row with the password; answers whether it was right.
    bool tryLogin(int row, const QString& password);
    QString message() const;

protected:
    void reject() override;

private:
    QPointer<MyDocument> document_;
    KTList users_;
    QListWidget* list_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
    bool loggedIn_ = false;
};
