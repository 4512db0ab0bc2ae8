/*
 * Builds a window-modal sheet with four password fields and changes a document's master password
 * from them. The constructor asks for the login, lays out the form and opens the sheet; set() then
 * runs its tests one after the other and stops at the first that fails. Failures that can be
 * retried go through refuse(), while a finished, cancelled or disallowed change goes through
 * endSheet(), which also ends the life of this object.
 */
#include "security/DVMasterPassword.h"

#include "platform/KTEnvironment.h"
#include "security/DVAuthenticationController.h"
#include "security/DVLogin.h"
#include "security/NSString_Cryptography.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kWidth = 420;
}

DVMasterPassword::DVMasterPassword(KTDocumentServices* document, QWidget* window)
    : document_(document)
    , mainWindow_(window)
{
    passwordWindow_ = new QDialog(window, Qt::Sheet);
    passwordWindow_->setAttribute(Qt::WA_DeleteOnClose);
    passwordWindow_->setWindowModality(Qt::WindowModal);
    passwordWindow_->setWindowTitle(tr("Set Master Password"));
    passwordWindow_->setFixedSize(kWidth, height);
    // The object becomes a child of the sheet, which is deleted on close, so it has to be created
    // with new and no plain pointer to it may be used past the close.
    setParent(passwordWindow_);
    // The sheet belongs to the document's window, so the document hands it its login.
    login_ = document ? document->getLoginWithAuth(passwordWindow_) : DVLogin::setPassword(QString());

    auto* title = new QLabel(tr("Set the password that the master login asks for when this document opens."),
                             passwordWindow_);
    title->setWordWrap(true);
    title->setGeometry(16, 10, kWidth - 32, 36);
    const bool hasUser = login_ && !login_->user().isNull();
    // Without a user logged in no admin password is asked: because the document has no users,
    // or because this login is not one of them.
    const bool documentHasUsers = document && !document->users().isEmpty();
    const QString noAdminPassword = documentHasUsers ? tr("Not needed for this login") : tr("Not needed without users");
    // Each row names the member that receives its field; the loop writes it through the pointer,
    // so set() can read the fields by name.
    const struct {
        QLineEdit** field;
        QString label;
        QString placeholder;
    } rows[] = {
        {&oldPassword_, tr("Old master password:"), document && document->hasMasterPassword() ? QString() : tr("None set")},
        {&adminPassword_, tr("Your admin password:"), hasUser ? QString() : noAdminPassword},
        {&newPassword_, tr("New master password:"), tr("Empty removes it")},
        {&confirmPassword_, tr("Confirm new password:"), QString()},
    };
    // Rows start at 54, 86, 118 and 150, so the last ends at 174, above the buttons at height - 44
    // = 200. Fields run from 184 to 404, leaving 16 at the right.
    int y = 54;
    for (const auto& row : rows) {
        auto* label = new QLabel(row.label, passwordWindow_);
        label->setGeometry(16, y, 160, 24);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* field = new QLineEdit(passwordWindow_);
        field->setEchoMode(QLineEdit::Password);
        field->setGeometry(184, y, kWidth - 200, 24);
        field->setPlaceholderText(row.placeholder);
        field->setAccessibleName(row.label);
        label->setBuddy(field);
        *row.field = field;
        y += 32;
    }
    adminPassword_->setEnabled(hasUser);

    helpButton_ = new QPushButton(QStringLiteral("?"), passwordWindow_);
    helpButton_->setGeometry(16, height - 44, 28, 28);
    helpButton_->setAccessibleName(tr("Help"));
    cancel_ = new QPushButton(tr("Cancel"), passwordWindow_);
    cancel_->setGeometry(kWidth - 196, height - 44, 88, 28);
    ok_ = new QPushButton(tr("Set"), passwordWindow_);
    ok_->setGeometry(kWidth - 102, height - 44, 88, 28);
    ok_->setDefault(true);
    helpView_ = new QLabel(tr("The master login covers the document's window until this password is typed. Kelto "
                              "keeps only a salted digest of it. It does not encrypt the document: the package "
                              "can still be read with other tools."),
                           passwordWindow_);
    helpView_->setWordWrap(true);
    // Starts at 240 and is 66 high, ending at 306, so it fits only after help() has grown the
    // sheet from 244 to 314.
    helpView_->setGeometry(16, height - 4, kWidth - 32, helpHeight - height - 4);
    helpView_->hide();

    connect(ok_, &QPushButton::clicked, this, [this] { set(ok_); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(cancel_); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { help(helpButton_); });
    passwordWindow_->open();
    oldPassword_->setFocus();
}

void DVMasterPassword::refuse()
{
    KTEnvironment::beep();
    // failures_ is not reset while the sheet lives, and a mismatched confirmation counts the same
    // as a wrong password.
    ++failures_;
    ok_->setEnabled(false);
    QPointer<QPushButton> button = ok_;
    QTimer::singleShot(DVAuthenticationController::refusalDelayMs(failures_), ok_, [button] {
        if (button)
            button->setEnabled(true);
    });
}

void DVMasterPassword::set(QObject*)
{
    KTDocumentServices* document = document_;
    if (!document || !ok_->isEnabled())
        return;
    if (!document->checkMasterPassword(oldPassword_->text())) {
        refuse();
        return;
    }
    // A missing login counts as one without rights. The old password is tested before this, so a
    // wrong one is refused and keeps the sheet even for a login that is no administrator.
    if (!login_ || !login_->isAdmin()) {
        KTEnvironment::beep();
        endSheet();
        return;
    }
    if (!login_->user().isNull()
        && !NSString_Cryptography::verifyPassword(adminPassword_->text(), login_->user().string(QStringLiteral("Password")))) {
        refuse();
        return;
    }
    if (newPassword_->text() != confirmPassword_->text()) {
        refuse();
        confirmPassword_->selectAll();
        confirmPassword_->setFocus();
        return;
    }
    if (!document->setMasterPassword(newPassword_->text()))
        KTEnvironment::beep();
    endSheet();
}

void DVMasterPassword::cancel(QObject*) { endSheet(); }

void DVMasterPassword::help(QObject*)
{
    // isHidden() is the label's own flag, so the toggle does not depend on the sheet being
    // visible.
    const bool show = helpView_->isHidden();
    passwordWindow_->setFixedSize(kWidth, show ? helpHeight : height);
    helpView_->setVisible(show);
}

void DVMasterPassword::endSheet()
{
    // The typed passwords go with the sheet.
    for (QLineEdit* field : {adminPassword_, oldPassword_, newPassword_, confirmPassword_})
        field->clear();
    // This has to stay the last step: closing deletes the sheet, and with it this object and the
    // fields.
    if (passwordWindow_)
        passwordWindow_->close();
}
