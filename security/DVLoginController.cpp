#include "security/DVLoginController.h"

#include "core/document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "security/DVLogin.h"
#include "shell/window/DVDocumentWindow.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DVLoginController::DVLoginController(MyDocument* document, const KTList& users, const QString&, QWidget* parent)
    : QDialog(parent)
    , document_(document)
    , users_(users)
{
    setWindowTitle(tr("Log In"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Choose your name and enter your password."), this));
    list_ = new QListWidget(this);
    for (const KTDict& user : users_.dicts())
        list_->addItem(user.string(QStringLiteral("Name")));
    list_->setCurrentRow(0);
    layout->addWidget(list_);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(tr("Password"));
    layout->addWidget(password_);
    message_ = new QLabel(this);
    message_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(message_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("Log In"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!tryLogin(list_->currentRow(), password_->text())) {
            password_->clear();
            KTEnvironment::beep();
        }
    });
}

void DVLoginController::install()
{
    MyDocument::setLoginWindowFactory([](MyDocument* document, const KTList& users) -> QWidget* {
        auto* controller = new DVLoginController(document, users);
        controller->show();
        return controller;
    });
}

QString DVLoginController::passwordDigest(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

bool DVLoginController::checkPassword(const KTDict& user, const QString& password)
{
    const QString stored = user.string(QStringLiteral("Password"));
    return !stored.isEmpty() && stored == passwordDigest(password);
}

bool DVLoginController::tryLogin(int row, const QString& password)
{
    const KTDict user = users_.dictAt(row);
    if (user.isNull() || !document_ || !checkPassword(user, password)) {
        message_->setText(tr("The password is not correct."));
        return false;
    }
    loggedIn_ = true;
    message_->clear();
    document_->login(std::make_shared<DVLogin>(user));
    if (QWidget* window = document_->window())
        window->show();
    accept();
    return true;
}

QString DVLoginController::message() const { return message_->text(); }

void DVLoginController::reject()
{
    QDialog::reject();
    // Nobody logged in: the protected document does not stay open behind the login window.
    if (!loggedIn_ && document_) {
        QPointer<MyDocument> document = document_;
        QTimer::singleShot(0, [document] {
            if (document)
                document->close();
        });
    }
}
