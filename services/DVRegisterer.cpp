#include "services/DVRegisterer.h"

#include "core/util/DVWindowHelpers.h"
#include "platform/KTEnvironment.h"
#include "services/DVServiceRequest.h"

#include <QHBoxLayout>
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

    cancel_ = new QPushButton(tr("Cancel"), this);
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &DVRegisterer::ok);
    connect(cancel_, &QPushButton::clicked, this, &DVRegisterer::cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainTitle_);
    layout->addWidget(mainView_);
    layout->addWidget(finalView_);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(420, 200);
    open();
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
    mainView_->hide();
    waiting_ = true;
    ok_->setEnabled(false);
    QPointer<DVRegisterer> self(this);
    DVServiceRequest::post(requestAddress(), KTDict{{QStringLiteral("email"), address}}, KTDict(), this,
                           [self](const QString& reply) {
                               if (!self)
                                   return;
                               self->waiting_ = false;
                               self->ok_->setEnabled(true);
                               if (reply.isEmpty()) {
                                   self->finalView_->setText(failureText());
                                   self->finalView_->show();
                                   self->cancel_->hide();
                               }
                               self->state_ = 1;
                           });
}

void DVRegisterer::cancel()
{
    if (state_ == 0 && !waiting_)
        reject();
}
