/*
 * Runs a sheet that opens itself at the end of its constructor and moves through two states. In
 * state 0 ok() takes the address, fades the form and hands the request to DVServiceRequest with
 * waiting_ set. The reply comes back through a callback that clears waiting_ and moves to state 1,
 * where ok() only closes the sheet. reject() reads the same two fields to decide whether the sheet
 * may go. The buttons lie in no layout, so layOutButtons() places them again whenever their bar is
 * resized.
 */
#include "services/DVRegisterer.h"

#include "core/util/DVWindowHelpers.h"
#include "platform/KTEnvironment.h"
#include "services/DVServiceRequest.h"
#include "shell/window/DVMenuCommands.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DVRegisterer::DVRegisterer(QWidget* mainWindow, const KTDict& info)
    : QDialog(mainWindow)
    , info_(info)
{
    setObjectName(windowName());
    // Closing deletes the sheet, so it has to be made with new, and a plain pointer to it dangles
    // after accept() or a reject() that went through.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Register for Recovery"));
    setWindowModality(mainWindow ? Qt::WindowModal : Qt::ApplicationModal);

    mainTitle_ = new QLabel(tr("Register for Recovery"), this);
    QFont heading = mainTitle_->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    mainTitle_->setFont(heading);

    mainView_ = new QWidget(this);
    auto* form = new QVBoxLayout(mainView_);
    form->setContentsMargins(0, 0, 0, 0);
    auto* explanation = new QLabel(tr("Type your e-mail address. The recovery service mails you a request code "
                                      "with which you can ask for help with this database later."),
                                   mainView_);
    explanation->setWordWrap(true);
    emailField_ = new QLineEdit(mainView_);
    emailField_->setPlaceholderText(tr("name@example.org"));
    form->addWidget(explanation);
    form->addWidget(emailField_);

    finalView_ = new QLabel(this);
    finalView_->setWordWrap(true);
    finalView_->hide();

    // The buttons are placed by hand, so that Cancel can slide out of the bar.
    buttonBar_ = new QWidget(this);
    buttonBar_->setObjectName(QStringLiteral("buttonBar"));
    help_ = new QPushButton(QStringLiteral("?"), buttonBar_);
    help_->setObjectName(QStringLiteral("help"));
    help_->setToolTip(tr("Help on registering for recovery"));
    // Otherwise Return would press Help while it has the focus; this way it goes to OK, the
    // default button.
    help_->setAutoDefault(false);
    cancel_ = new QPushButton(tr("Cancel"), buttonBar_);
    cancel_->setObjectName(QStringLiteral("cancel"));
    ok_ = new QPushButton(tr("OK"), buttonBar_);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &DVRegisterer::ok);
    connect(cancel_, &QPushButton::clicked, this, &DVRegisterer::cancel);
    connect(help_, &QPushButton::clicked, this, &DVRegisterer::help);
    // Without a layout inside, the bar has no size hint of its own, so the tallest button gives
    // its height: hints of 24, 24 and 26 make it 26.
    buttonBar_->setFixedHeight(std::max({ok_->sizeHint().height(), cancel_->sizeHint().height(), help_->sizeHint().height()}));
    buttonBar_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainTitle_);
    layout->addWidget(mainView_);
    layout->addWidget(finalView_);
    layout->addStretch();
    layout->addWidget(buttonBar_);
    resize(420, 200);
    layOutButtons();
    open();
}

bool DVRegisterer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buttonBar_ && event->type() == QEvent::Resize)
        layOutButtons();
    return QDialog::eventFilter(watched, event);
}

void DVRegisterer::layOutButtons()
{
    const int w = buttonBar_->width();
    const int h = buttonBar_->height();
    // In a bar 400 wide with both buttons at the minimum of 80, OK starts at 320 and Cancel at 400
    // - 80 - 8 - 80 = 232.
    const int okWidth = std::max(ok_->sizeHint().width(), 80);
    const int cancelWidth = std::max(cancel_->sizeHint().width(), 80);
    // The help button is a small square one.
    help_->setGeometry(0, 0, std::max(h, help_->fontMetrics().horizontalAdvance(help_->text()) + 20), h);
    ok_->setGeometry(w - okWidth, 0, okWidth, h);
    if (!cancelGone_)
        cancel_->setGeometry(w - okWidth - 8 - cancelWidth, 0, cancelWidth, h);
}

QString DVRegisterer::helpAddress() { return QStringLiteral("qrc:/help/recovery.html"); }

void DVRegisterer::help()
{
    // In a window of its own: the sheet keeps the document's window meanwhile.
    DVMenuCommands::openBrowserWindow(helpAddress());
}

QString DVRegisterer::requestAddress() { return DVWebsiteURL() + QStringLiteral("/kelto/registerforrecovery-requestcode.php"); }

QString DVRegisterer::firstToken() const { return emailField_->text().section(QLatin1Char(','), 0, 0).trimmed(); }

void DVRegisterer::ok()
{
    if (waiting_)
        return;
    if (state_ == 1) {
        accept();
        return;
    }
    const QString address = firstToken();
    if (address.isEmpty()) {
        KTEnvironment::beep();
        return;
    }
    // The form fades out while the request runs.
    RNViewAnimation::singleAnimator(mainView_)->setHidden(true);
    // Set before the request goes out: it turns away a second ok() and makes reject() keep the
    // sheet open until the reply is in.
    waiting_ = true;
    ok_->setEnabled(false);
    // The sheet can be deleted together with its parent window while the reply is awaited, so the
    // callback holds a guarded pointer.
    QPointer<DVRegisterer> self(this);
    DVServiceRequest::post(requestAddress(), KTDict{{QStringLiteral("email"), address}}, KTDict(), this,
                           [self](const QString& reply) {
                               if (!self)
                                   return;
                               self->waiting_ = false;
                               self->ok_->setEnabled(true);
                               if (reply.isEmpty())
                                   self->showFailure();
                               // Set after a failure too, so the next OK closes the sheet and
                               // sends nothing again.
                               self->state_ = 1;
                           });
}

void DVRegisterer::showFailure()
{
    finalView_->setText(failureText());
    // The message fades in; Cancel slides out of the bar to the left and fades.
    cancelGone_ = true;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.35);
    RNViewAnimation::blockAnimator(finalView_)->setHidden(false);
    // An x of minus its own width ends just past the bar's left edge: a button 80 wide stops at
    // -80, fully out of view.
    RNViewAnimation::blockAnimator(cancel_)->setXAndFade(-cancel_->width());
    RNBlockAnimator::endBlock();
}

void DVRegisterer::cancel() { reject(); }

void DVRegisterer::reject()
{
    // Once the address has gone (the reply awaited or come), only OK closes the sheet: Cancel,
    // Escape and the title bar's close leave it standing.
    if (state_ == 0 && !waiting_)
        QDialog::reject();
}
