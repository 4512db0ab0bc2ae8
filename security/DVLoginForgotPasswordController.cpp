/*
 * Runs the password reset as a small state machine whose state is the index of the visible page in
 * tabView_. okButton() switches on that index, does the work of the step and calls advance() only
 * when the step has succeeded. Sending is the one asynchronous step: sendEmailTo() starts a
 * separate process, and its callback either advances the wizard or raises an alert that ends it.
 * newPasswordString_ carries the temporary password from the send step to the check in the next
 * one and is emptied once a new password is set. Cancelling goes through closeDocument() and then
 * closeSelf().
 */
#include "security/DVLoginForgotPasswordController.h"

#include "platform/KTDocumentBase.h"
#include "platform/KTSettings.h"
#include "security/DVLogin.h"
#include "security/DVLoginController.h"
#include "security/NSString_Cryptography.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoopLocker>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The path is a function-local static, constructed on first use; the returned reference lets
// setMailToolProgram() assign through it. An empty path means no override.
QString& mailToolOverride()
{
    static QString path;
    return path;
}

// The most of the tool's messages read (it writes two short lines).
constexpr qint64 kMaxToolOutput = 64 * 1024;
// Long enough that it cannot be guessed while the wizard is open.
constexpr int kTemporaryPasswordLength = 12;

// The widgets may come in without a parent: adding them to the layout makes the page their owner,
// and the stack that receives the page owns it in turn. The stretch at the end keeps the content
// at the top.
QWidget* page(const QString& text, const QList<QWidget*>& widgets = {})
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    layout->addWidget(label);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return page;
}

QLineEdit* secureField(const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

}  // namespace

DVLoginForgotPasswordController::DVLoginForgotPasswordController(const KTDict& user, KTDocumentServices* document)
    : QWidget(nullptr, Qt::Window)
    , user_(user)
    , document_(document)
{
    setObjectName(windowName());
    // Closing deletes the widget later, from the event loop, so code that runs after close() in
    // the same call may still use the members.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Reset Password"));
    // The wizard goes with its document.
    if (document && document->documentBase())
        connect(document->documentBase(), &QObject::destroyed, this, &QWidget::close);

    emailVerifyField_ = new QLineEdit;
    emailVerifyField_->setReadOnly(true);
    tempPasswordField_ = secureField(tr("Temporary password"));
    newPasswordField_ = secureField(tr("New password"));
    newPasswordConfirm_ = secureField(tr("New password again"));

    // Page order is step order: okButton() handles these pages as cases 0 to 4, so a page added,
    // removed or moved here needs the same change in its switch.
    tabView_ = new QStackedWidget(this);
    tabView_->addWidget(page(tr("Forgot your password? Kelto can mail a temporary password to the address stored for "
                                "your user. Type it here to prove that the mail reached you, then choose a new "
                                "password.")));
    tabView_->addWidget(page(tr("The temporary password will be sent to:"), {emailVerifyField_}));
    tabView_->addWidget(page(tr("A temporary password was mailed to you. Type it exactly as it appears in the mail."),
                             {tempPasswordField_}));
    tabView_->addWidget(page(tr("Choose your new password and type it again."), {newPasswordField_, newPasswordConfirm_}));
    tabView_->addWidget(page(tr("Your password was changed. Click Finish to log in.")));

    cancelButton_ = new QPushButton(tr("Cancel"), this);
    nextButton_ = new QPushButton(tr("Next"), this);
    nextButton_->setDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, &DVLoginForgotPasswordController::cancelButton);
    connect(nextButton_, &QPushButton::clicked, this, &DVLoginForgotPasswordController::okButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(nextButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabView_);
    layout->addLayout(buttons);
    resize(440, 240);
    // Subtracting the window's own centre turns the screen's centre into a top-left corner. With
    // 1920 x 1080 available from (0, 0) and a window of 440 x 240, (959, 539) minus (219, 119)
    // gives (740, 420).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

// Without a size, fill() keeps the length and replaces the characters; after a completed reset the
// string is already empty and this does nothing.
DVLoginForgotPasswordController::~DVLoginForgotPasswordController() { newPasswordString_.fill(QLatin1Char('0')); }

void DVLoginForgotPasswordController::install()
{
    // No pointer is kept because the wizard shows itself in its constructor and is deleted when it
    // closes. Mind the order: the maker receives the document first, the constructor takes the
    // user first.
    DVLoginController::setForgotPasswordMaker([](KTDocumentServices* document, const KTDict& user) {
        new DVLoginForgotPasswordController(user, document);
    });
}

QString DVLoginForgotPasswordController::body(const QString& userName, const QString& databaseName,
                                              const QString& temporaryPassword)
{
    // One arg() call with four values replaces the markers in a single pass, so a user name that
    // contains "%2" stays as typed. Chained calls would search the inserted text again. The name
    // is passed twice because it fills both %1 and %3.
    return QStringLiteral("%1,\n\nYou are receiving this message because you requested a new password for your user "
                          "account of a Kelto database. Your new details are as follows:\n\nDatabase name:%2\n"
                          "Username:%3\nNew Temporary Password:%4\n")
        .arg(userName, databaseName, userName, temporaryPassword);
}

bool DVLoginForgotPasswordController::hasMailService()
{
    // Values made only of spaces count as unset. The setting is read only when the environment
    // variable gives nothing.
    return !qEnvironmentVariable("KELTO_SMTP_URL").trimmed().isEmpty()
        || !KTSettings::standard().value(QStringLiteral("Mail Delivery Server")).toString().trimmed().isEmpty();
}

void DVLoginForgotPasswordController::setMailToolProgram(const QString& path) { mailToolOverride() = path; }

// Returns without waiting for the tool; the outcome arrives through done, which may be empty. The
// process is a child of context, so destroying context also ends a tool that is still running.
void DVLoginForgotPasswordController::sendEmailTo(const QString& address, const QString& subject, const QString& body,
                                                  QObject* context, std::function<void(bool delivered)> done)
{
    const QString sender = KTSettings::standard().string(senderSettingKey()).trimmed();
    // Positions of the tool: to, from, subject, body (on standard input), cc, bcc, reply-to, then
    // the server fields, which the tool takes from the user's configuration only.
    const QStringList arguments = {QStringLiteral("--body-on-stdin"), address, sender.isEmpty() ? defaultSender() : sender,
                                   subject, QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QStringLiteral("NO")};
    auto* tool = new QProcess(context);
    tool->setProgram(mailToolOverride().isEmpty()
                         ? QCoreApplication::applicationDirPath() + QStringLiteral("/KTMailDeliverer ")
                         : mailToolOverride());
    tool->setArguments(arguments);
    // Both handlers below share this closure. Disconnecting first keeps later signals of the tool
    // from reporting again, so done runs at most once. The tool is still emitting a signal at this
    // point, hence deleteLater() and not delete.
    auto finish = std::make_shared<std::function<void(bool)>>([tool, done](bool delivered) {
        tool->disconnect();
        tool->deleteLater();
        if (done)
            done(delivered);
    });
    // A tool that cannot be started emits no finished(), so that case has to be reported here. A
    // crash emits both signals and is left to the handler below, where it fails the NormalExit
    // test.
    QObject::connect(tool, &QProcess::errorOccurred, tool, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (*finish)(false);
    });
    // Delivery needs all three signs: a normal exit, code 0 and the text "result = 1" on standard
    // error. A tool that exits with 0 but does not print that text counts as failed.
    QObject::connect(tool, &QProcess::finished, tool, [tool, finish](int code, QProcess::ExitStatus status) {
        const QByteArray said = tool->readAllStandardError().left(kMaxToolOutput);
        (*finish)(status == QProcess::NormalExit && code == 0 && said.contains("result = 1"));
    });
    tool->start();
    // The process may not be running yet; QProcess buffers the text and closes the channel only
    // after it has been written, which gives the tool the end of its input.
    tool->write(body.toUtf8());
    tool->closeWriteChannel();
}

int DVLoginForgotPasswordController::step() const { return tabView_->currentIndex(); }

void DVLoginForgotPasswordController::advance() { tabView_->setCurrentIndex(tabView_->currentIndex() + 1); }

// Returns at once, since open() does not block as exec() would, so callers must return by
// themselves after it. With endsWizard, closing the box in whatever way leads to cancelButton();
// otherwise the wizard stays on its step and the user can try again.
void DVLoginForgotPasswordController::alert(const QString& message, const QString& informative, bool endsWizard)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, this);
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    if (endsWizard)
        connect(box, &QMessageBox::finished, this, &DVLoginForgotPasswordController::cancelButton);
    box->open();
}

void DVLoginForgotPasswordController::okButton()
{
    // The disabled button stops clicks, but okButton() can also be called directly. Without this
    // test a second call would replace the temporary password while the mail with the first one is
    // on its way.
    if (sending_)
        return;
    switch (step()) {
    case 0:
        // The button is labelled for the page about to appear, so "Send" is set here and taken
        // back when that page is handled.
        nextButton_->setText(tr("Send"));
        emailVerifyField_->setText(user_.string(QStringLiteral("Email")));
        advance();
        break;
    case 1: {
        nextButton_->setText(tr("Next"));
        if (!hasMailService()) {
            alert(tr("Mail is not configured"),
                  tr("Kelto has no mail service to send with. Set one as “Mail Delivery Server” in the settings file "
                     "%1 (or in the environment variable KELTO_SMTP_URL), or ask an administrator to reset "
                     "your password.")
                      .arg(QDir::toNativeSeparators(KTSettings::standard().fileName())),
                  true);
            return;
        }
        newPasswordString_ = NSString_Cryptography::randomPassword(kTemporaryPasswordLength);
        if (newPasswordString_.isEmpty()) {
            alert(tr("Send error occurred"), tr("No temporary password could be made."), true);
            return;
        }
        const QString database = document_ && document_->documentBase() ? document_->documentBase()->displayName() : QString();
        const QString name = user_.string(QStringLiteral("Name"));
        // The recipient is the stored address, never what the field shows.
        sending_ = true;
        nextButton_->setEnabled(false);
        // The callback can come when the wizard is already gone; the QPointer is null then and no
        // member is touched.
        QPointer<DVLoginForgotPasswordController> self(this);
        sendEmailTo(user_.string(QStringLiteral("Email")), subject(), body(name, database, newPasswordString_), this,
                    [self](bool delivered) {
                        if (!self)
                            return;
                        self->sending_ = false;
                        self->nextButton_->setEnabled(true);
                        if (!delivered) {
                            // sending_ and the button are reset before this point, but the alert
                            // closes the wizard, so a failed mail is not sent again from here.
                            self->alert(tr("Send error occurred"), tr("An error occurred while trying to send the email"),
                                        true);
                            return;
                        }
                        self->advance();
                    });
        break;
    }
    case 2:
        // The empty test comes first because an empty field would otherwise equal an empty
        // temporary password. The text is compared as typed, without trimming, so an added space
        // is refused.
        if (newPasswordString_.isEmpty()
            || !NSString_Cryptography::equalBytes(tempPasswordField_->text().toUtf8(), newPasswordString_.toUtf8())) {
            alert(tr("Incorrect password"),
                  tr("The temporary password you entered was incorrect. Please check it for any spelling mistakes"),
                  false);
            return;
        }
        tempPasswordField_->clear();
        advance();
        break;
    case 3:
        // Two empty fields are equal and pass this test, which is why emptiness is tested
        // separately below. "abc" against an empty field stops here.
        if (newPasswordField_->text() != newPasswordConfirm_->text()) {
            alert(tr("Passwords don't match"), tr("The passwords you entered did not match. Please retype"), false);
            return;
        }
        if (newPasswordField_->text().isEmpty()) {
            alert(tr("Choose a password"), tr("An empty password would let anyone log in as you. Please type one."), false);
            return;
        }
        // The digest must be taken before the fields are cleared, or it would be that of an empty
        // password.
        user_.set(QStringLiteral("Password"), NSString_Cryptography::passwordDigest(newPasswordField_->text()));
        newPasswordField_->clear();
        newPasswordConfirm_->clear();
        newPasswordString_.fill(QLatin1Char('0'));
        newPasswordString_.clear();
        advance();
        if (document_) {
            document_->setChanged(true);
            if (KTDocumentBase* base = document_->documentBase())
                base->saveDocument();
        }
        nextButton_->setText(tr("Finish"));
        break;
    case 4: {
        // The wizard is only hidden at this point and deleted later, so document_ and user_ can
        // still be used below. The login uses user_ with the password set in the step before.
        closeSelf();
        if (!document_)
            return;
        if (QWidget* window = document_->mainWindow()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        document_->login(std::make_shared<DVLogin>(user_));
        break;
    }
    default:
        break;
    }
}

void DVLoginForgotPasswordController::cancelButton()
{
    // This must come before closeSelf(): it takes the lock that keeps the program running while
    // the wizard's window goes away.
    closeDocument();
    closeSelf();
}

void DVLoginForgotPasswordController::closeSelf() { close(); }

void DVLoginForgotPasswordController::closeDocument()
{
    if (KTDocumentServices::Pointer document = document_) {
        // The wizard may have been the program's only window: until the document has closed (and
        // the welcome window is back), its going does not end the program.
        auto stay = std::make_shared<QEventLoopLocker>();
        // The zero timer lets the current click handler finish before the document starts to
        // close. With the document base as its context, the call is dropped if that object is
        // destroyed first. The lock is held by the timer's function and then by the completion
        // callback, so it lasts until both have been released.
        QTimer::singleShot(0, document->documentBase(), [document, stay] {
            if (document)
                document->documentBase()->performClose([stay](bool) {});
        });
    }
}
