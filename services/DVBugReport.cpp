#include "services/DVBugReport.h"

#include "core/util/DVWindowHelpers.h"
#include "core/util/KTID.h"
#include "platform/KTSettings.h"
#include "services/DVCrashLogFinder.h"
#include "services/DVServiceRequest.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kDontContact = QStringLiteral("Don't Contact Me");
const QString kContactSetting = QStringLiteral("DVSendContactDetails");
}  // namespace

DVBugReport::DVBugReport(QObject* parent) : QObject(parent)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("BugReportWindow"));
    window->setWindowTitle(QStringLiteral("Send Feedback"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window_ = window;
    auto* layout = new QVBoxLayout(window);

    others_ = new QWidget(window);
    auto* form = new QFormLayout(others_);
    form->setContentsMargins(0, 0, 0, 0);
    type_ = new QComboBox(others_);
    type_->setObjectName(QStringLiteral("type"));
    type_->addItems({QStringLiteral("Bug Report"), QStringLiteral("Feature Request")});
    form->addRow(QStringLiteral("Kind:"), type_);
    sendContactDetails_ = new QComboBox(others_);
    sendContactDetails_->setObjectName(QStringLiteral("sendContactDetails"));
    sendContactDetails_->addItem(kDontContact);
    sendContactDetails_->insertSeparator(1);
    sendContactDetails_->addItem(KTID::email());  // item 2: the user's address
    form->addRow(QStringLiteral("Contact:"), sendContactDetails_);
    subject_ = new QLineEdit(others_);
    subject_->setObjectName(QStringLiteral("subject"));
    form->addRow(QStringLiteral("Subject:"), subject_);
    report_ = new QPlainTextEdit(others_);
    report_->setObjectName(QStringLiteral("report"));
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    report_->setFont(font);
    form->addRow(QStringLiteral("Description:"), report_);
    layout->addWidget(others_, 1);

    spin_ = new QProgressBar(window);
    spin_->setRange(0, 0);
    spin_->hide();
    layout->addWidget(spin_);
    errorMessage_ = new QLabel(window);
    errorMessage_->setObjectName(QStringLiteral("errorMessage"));
    errorMessage_->setWordWrap(true);
    errorMessage_->setAlignment(Qt::AlignCenter);
    errorMessage_->hide();
    layout->addWidget(errorMessage_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), window);
    cancel_->setObjectName(QStringLiteral("cancel"));
    send_ = new QPushButton(QStringLiteral("Send"), window);
    send_->setObjectName(QStringLiteral("send"));
    send_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(send_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &DVBugReport::cancel);
    connect(send_, &QPushButton::clicked, this, [this] {
        if (sent_)
            cancel();
        else
            send();
    });
    connect(sendContactDetails_, &QComboBox::activated, this, [this] { sendContactDetails(); });

    window->resize(480, 420);
    if (KTSettings::standard().hasStoredValue(kContactSetting) && KTSettings::standard().boolValue(kContactSetting))
        sendContactDetails_->setCurrentIndex(2);
    DVCenterWindow(window, false);
    QTimer::singleShot(0, this, &DVBugReport::show);
}

DVBugReport::~DVBugReport()
{
    if (window_)
        window_->deleteLater();
}

QString DVBugReport::submitAddress() { return DVWebsiteURL() + QStringLiteral("/fbug/ktsubmit.php"); }

void DVBugReport::show()
{
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void DVBugReport::sendContactDetails()
{
    KTSettings& settings = KTSettings::standard();
    if (settings.hasStoredValue(kContactSetting)) {
        storeContactChoice();
        return;
    }
    if (sendContactDetails_->currentText() == kDontContact)
        return;
    confirmContactDetails();
}

void DVBugReport::storeContactChoice()
{
    KTSettings::standard().setValue(kContactSetting, sendContactDetails_->currentText() != kDontContact);
}

void DVBugReport::confirmContactDetails()
{
    auto* sheet = new QMessageBox(QMessageBox::Question, QString(),
                                  QStringLiteral("Are you sure you want to send contact details?"), QMessageBox::NoButton,
                                  window_);
    sheet->setObjectName(QStringLiteral("contactSheet"));
    sheet->setInformativeText(QStringLiteral(
        "Sending contact details will allow us to contact you to clarify details about the bug/feature if needed."));
    QPushButton* yes = sheet->addButton(QStringLiteral("Send"), QMessageBox::AcceptRole);
    sheet->addButton(QStringLiteral("Don't Send"), QMessageBox::RejectRole);
    sheet->setDefaultButton(yes);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QMessageBox::finished, this, [this, sheet, yes] {
        sendContactDetails_->setCurrentIndex(sheet->clickedButton() == yes ? 2 : 0);
        storeContactChoice();
    });
    sheet->open();
}

void DVBugReport::send()
{
    if (sent_)
        return;
    sent_ = true;
    others_->hide();
    spin_->show();
    send_->setEnabled(false);
    cancel_->setEnabled(false);

    const QString email = sendContactDetails_->currentText() == kDontContact ? QStringLiteral("Anonymous") : KTID::email();
    QString crashLog = DVCrashLogFinder::newestCrashLogText(QCoreApplication::applicationName(),
                                                            DVCrashLogFinder::defaultFolder());
    if (crashLog.isEmpty())
        crashLog = QStringLiteral(" ");
    const KTDict query{{QStringLiteral("title"), subject_->text()},
                       {QStringLiteral("type"), type_->currentText()},
                       {QStringLiteral("email"), email}};
    const KTDict body{{QStringLiteral("description"), report_->toPlainText()}, {QStringLiteral("crashLog"), crashLog}};
    DVServiceRequest::post(submitAddress(), query, body, this, [this](const QString& reply) { showResult(reply); });
}

void DVBugReport::showResult(const QString& reply)
{
    errorMessage_->setText(reply.trimmed() == QLatin1String("OK")
                               ? QStringLiteral("Your report has been submitted successfully.")
                               : QStringLiteral("There was an error when submitting your report. No report has been sent."));
    QTimer::singleShot(1000, this, &DVBugReport::a1);
}

void DVBugReport::a1()
{
    spin_->hide();
    errorMessage_->show();
    send_->setText(QStringLiteral("Close"));
    send_->setEnabled(true);
    cancel_->hide();
    emit finished();
}

void DVBugReport::cancel()
{
    if (window_)
        window_->close();
}
