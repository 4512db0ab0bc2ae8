/*
 * Runs a feedback window: a form that is posted once and then gives way to a line telling the
 * outcome. send() starts the slide and the request; the reply reaches showResult(), which sets the
 * text, and a second later a1() brings it into view and emits finished(). sent_ marks the turning
 * point: from then on the animations place the buttons, and the Send button closes the window. The
 * window deletes itself on close, so the steps that run later check window_ first. Closing it can
 * leave a separate picture window behind for a short animation.
 */
#include "services/DVBugReport.h"

#include "core/util/DVWindowHelpers.h"
#include "core/util/KTID.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTCompositor.h"
#include "platform/KTSettings.h"
#include "services/DVCrashLogFinder.h"
#include "services/DVServiceRequest.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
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
// Both the value and its presence count: while nothing is stored, the user has not yet been asked
// to confirm sending an address.
const QString kContactSetting = QStringLiteral("DVSendContactDetails");
}  // namespace

DVBugReport::DVBugReport(QObject* parent) : QObject(parent)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("BugReportWindow"));
    window->setWindowTitle(QStringLiteral("Send Feedback"));
    // Closing deletes the window and the widgets inside it, so code that runs after a wait must
    // check window_ before it touches them.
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
    // The separator counts as an item: 0 is the refusal, 1 the separator and 2 the address. The
    // setCurrentIndex() calls with 0 and 2 depend on this order.
    sendContactDetails_->insertSeparator(1);
    sendContactDetails_->addItem(KTID::email());  // item 2: the user's address
    form->addRow(QStringLiteral("Contact:"), sendContactDetails_);
    subject_ = new QLineEdit(others_);
    subject_->setObjectName(QStringLiteral("subject"));
    form->addRow(QStringLiteral("Subject:"), subject_);
    report_ = new KTBoundedPlainTextEdit(others_);
    report_->setObjectName(QStringLiteral("report"));
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    report_->setFont(font);
    form->addRow(QStringLiteral("Description:"), report_);
    layout->addWidget(others_, 1);

    spin_ = new QProgressBar(window);
    // An empty range makes Qt show a busy bar without a percentage.
    spin_->setRange(0, 0);
    spin_->hide();
    layout->addWidget(spin_);
    errorMessage_ = new QLabel(window);
    errorMessage_->setObjectName(QStringLiteral("errorMessage"));
    errorMessage_->setWordWrap(true);
    errorMessage_->setAlignment(Qt::AlignCenter);
    errorMessage_->hide();
    layout->addWidget(errorMessage_, 1);

    buttonBar_ = new QWidget(window);
    buttonBar_->setObjectName(QStringLiteral("buttonBar"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), buttonBar_);
    cancel_->setObjectName(QStringLiteral("cancel"));
    send_ = new QPushButton(QStringLiteral("Send"), buttonBar_);
    send_->setObjectName(QStringLiteral("send"));
    send_->setDefault(true);
    // The bar has no layout, since a layout would fight the animations that move the buttons.
    // Nothing else gives it a height, so it is fixed here.
    buttonBar_->setFixedHeight(std::max(cancel_->sizeHint().height(), send_->sizeHint().height()));
    buttonBar_->installEventFilter(this);
    layout->addWidget(buttonBar_);
    connect(cancel_, &QPushButton::clicked, this, &DVBugReport::cancel);
    // One button does two jobs: it sends at first, and once sent_ is set it closes, which a1()
    // shows by renaming it.
    connect(send_, &QPushButton::clicked, this, [this] {
        if (sent_)
            cancel();
        else
            send();
    });
    // activated comes only from a choice by the user, so the setCurrentIndex() calls in this class
    // do not set off the question or a store.
    connect(sendContactDetails_, &QComboBox::activated, this, [this] { sendContactDetails(); });

    window->installEventFilter(this);
    window->resize(480, 420);
    layOutButtons();
    // The address is preselected only after a stored yes; with no stored value, or a stored no,
    // item 0 stays current.
    if (KTSettings::standard().hasStoredValue(kContactSetting) && KTSettings::standard().boolValue(kContactSetting))
        sendContactDetails_->setCurrentIndex(2);
    DVCenterWindow(window, false);
    // Waits for the event loop, so the caller can finish its setup first; if the report is
    // destroyed before that, the call is dropped.
    QTimer::singleShot(0, this, &DVBugReport::show);
}

DVBugReport::~DVBugReport()
{
    // The window was made without a parent, so nothing else deletes it with the report.
    // deleteLater() leaves it whole until the event loop runs, even if the report is destroyed
    // from one of its signals.
    if (window_)
        window_->deleteLater();
    if (mirror_)
        mirror_->deleteLater();
}

bool DVBugReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buttonBar_ && event->type() == QEvent::Resize)
        layOutButtons();
    // The filter sees the close before the window handles it, while there is still a visible
    // window to take a picture of.
    if (watched == window_ && event->type() == QEvent::Close && window_->isVisible())
        windowWillClose();
    // The closing picture on a desktop without a compositor: the window keeps to its shape.
    if (mirror_ && watched->parent() == mirror_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        mirror_->setMask(static_cast<QWidget*>(watched)->geometry());
    // The base answers false, so the filter only looks on and the close or resize takes its normal
    // course.
    return QObject::eventFilter(watched, event);
}

void DVBugReport::layOutButtons()
{
    // Before a send: Cancel, then Send at the right edge. Afterwards the buttons are where the
    // animations took them (the one left stands where Send stood).
    if (sent_)
        return;
    const int w = buttonBar_->width();
    const int h = buttonBar_->height();
    // In a bar 460 wide with both buttons at the minimum of 90, Send starts at 370 and Cancel at
    // 460 - 90 - 8 - 90 = 272.
    const int sendWidth = std::max(send_->sizeHint().width(), 90);
    const int cancelWidth = std::max(cancel_->sizeHint().width(), 90);
    send_->setGeometry(w - sendWidth, 0, sendWidth, h);
    cancel_->setGeometry(w - sendWidth - 8 - cancelWidth, 0, cancelWidth, h);
}

void DVBugReport::windowWillClose()
{
    // Without animations the window just closes; with mirror_ set, a closing picture is already
    // there and a second one is not made.
    if (!RNAnimator::animationsEnabled() || mirror_)
        return;
    // A picture of the window stands in for it, grows by the same proportion on every side and
    // fades away; the window itself is gone at once.
    QWidget* mirror = RNViewAnimation::createMirrorWindowAndHide(window_, true);
    if (!mirror)
        return;
    mirror_ = mirror;
    mirror->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* transparent = qobject_cast<TransparentWindow*>(mirror)) {
        transparent->setBackgroundColor(Qt::transparent);
        transparent->setHasShadow(false);
    }
    const QRect frame = mirror->geometry();
    const int dx = mirrorGrowth;
    // A frame of 480 by 420 gives dy = 0.875 times dx. A width of zero gives 0 instead of a
    // division by zero.
    const int dy = frame.width() > 0 ? qRound(double(mirrorGrowth) * frame.height() / frame.width()) : 0;
    QWidget* picture = mirror->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).value(0);
    // The mirror window takes its final size at once and only the picture inside is animated, up
    // to "grown", which covers that whole window.
    mirror->setGeometry(frame.adjusted(-dx, -dy, dx, dy));
    if (picture) {
        // The picture keeps its place on the screen in the larger window, and grows with it.
        if (auto* label = qobject_cast<QLabel*>(picture))
            label->setScaledContents(true);
        picture->setGeometry(dx, dy, frame.width(), frame.height());
    }
    // Without a compositor what is see-through shows black: there the window is cut to the
    // picture as it grows, and the picture grows without fading.
    const bool composited = KTCompositor::isRunning();
    if (!composited && picture) {
        mirror->setMask(picture->geometry());
        // Each step of the growth then reaches eventFilter(), which cuts the mask anew; without
        // that the picture would stay clipped to its first size.
        picture->installEventFilter(this);
    }
    mirror->show();
    mirror->raise();
    if (picture) {
        const QRect grown(0, 0, frame.width() + 2 * dx, frame.height() + 2 * dy);
        RNBlockAnimator::startBlock();
        RNBlockAnimator::setDuration(mirrorSeconds);
        if (composited)
            RNViewAnimation::blockAnimator(picture)->setGeometryAndFade(grown);
        else
            RNViewAnimation::blockAnimator(picture)->setGeometry(grown);
        RNBlockAnimator::endBlock();
    }
    // The mirror may be gone before the timer fires, as the destructor can delete it; the guarded
    // pointer then reads null.
    QPointer<QWidget> closing = mirror;
    RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.075, mirror, [closing] {
        if (closing)
            closing->close();
    });
}

QString DVBugReport::submitAddress() { return DVWebsiteURL() + QStringLiteral("/fbug/ktsubmit.php"); }

void DVBugReport::show()
{
    // This runs from a timer, and the window may have been closed by then.
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Once a choice is stored, each later one overwrites it without a question. Before that, picking
// the address asks for confirmation, while picking the refusal stores nothing, so the question
// still comes if the address is picked later.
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
    // Any end of the sheet other than its Send button counts as a refusal and puts the box back to
    // item 0. Both answers are stored, which is why the question is not asked again.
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
    // Set before anything moves: a resize of the bar during the slide would otherwise let
    // layOutButtons() put the buttons back, and a second call would post the report twice.
    sent_ = true;
    // The form fades away; Send leaves the window to the right and Cancel takes its place.
    const QRect sendFrame = send_->geometry();
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.5);
    RNViewAnimation::blockAnimator(spin_)->setHidden(false);
    RNViewAnimation::blockAnimator(others_)->fade();
    // One point past the bar's right edge, where the bar clips the button: in a bar 460 wide it
    // ends at x = 461.
    RNViewAnimation::blockAnimator(send_)->setX(buttonBar_->width() + 1);
    RNViewAnimation::blockAnimator(cancel_)->setGeometry(sendFrame);
    RNBlockAnimator::endBlock();
    // Kept so that a1() can end this slide early; null without animations, when there is nothing
    // to stop.
    sendingSlide_ = RNAnimator::animationsEnabled() ? RNBlockAnimator::currentAnimation() : nullptr;
    send_->setEnabled(false);
    cancel_->setEnabled(false);

    const QString email = sendContactDetails_->currentText() == kDontContact ? QStringLiteral("Anonymous") : KTID::email();
    QString crashLog = DVCrashLogFinder::newestCrashLogText(QCoreApplication::applicationName(),
                                                            DVCrashLogFinder::defaultFolder());
    // The crashLog field is never empty: with no log found, it holds a single space.
    if (crashLog.isEmpty())
        crashLog = QStringLiteral(" ");
    // The short fields travel in the query, the two long texts in the body.
    const KTDict query{{QStringLiteral("title"), subject_->text()},
                       {QStringLiteral("type"), type_->currentText()},
                       {QStringLiteral("email"), email}};
    const KTDict body{{QStringLiteral("description"), report_->toPlainText()}, {QStringLiteral("crashLog"), crashLog}};
    DVServiceRequest::post(submitAddress(), query, body, this, [this](const QString& reply) { showResult(reply); });
}

void DVBugReport::showResult(const QString& reply)
{
    // The window may have been closed from its title bar while the request ran.
    if (!window_)
        return;
    // Only "OK" counts as success, with white space around it allowed: "OK" and a line break
    // passes, while "ok", an empty reply or a longer text shows the error.
    errorMessage_->setText(reply.trimmed() == QLatin1String("OK")
                               ? QStringLiteral("Your report has been submitted successfully.")
                               : QStringLiteral("There was an error when submitting your report. No report has been sent."));
    // The message stays hidden until a1() runs. The second's wait normally outlasts the
    // half-second send slide.
    RNAnimationClock::schedule(1.0, this, [this] { a1(); });
}

void DVBugReport::a1()
{
    // Checked again, because the window can be closed during the wait after showResult();
    // finished() is not emitted in that case.
    if (!window_)
        return;
    // A send slide still running (stretched by Shift, or a reply faster than the slide) ends
    // here, at its end state, so that it cannot land after the result's slide and undo it.
    if (sendingSlide_ && sendingSlide_->state() != QAbstractAnimation::Stopped)
        sendingSlide_->stop();
    sendingSlide_ = nullptr;
    // Send comes back as Close, in the place where it stood; Cancel leaves to the right.
    const QRect cancelFrame = cancel_->geometry();
    send_->setText(QStringLiteral("Close"));
    // send() had disabled it; with sent_ set, a click now goes to cancel().
    send_->setEnabled(true);
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.5);
    RNViewAnimation::blockAnimator(spin_)->setHidden(true);
    RNViewAnimation::blockAnimator(errorMessage_)->setHidden(false);
    RNViewAnimation::blockAnimator(send_)->setGeometry(cancelFrame);
    RNViewAnimation::blockAnimator(cancel_)->setX(buttonBar_->width() + 1);
    RNBlockAnimator::endBlock();
    // Out of the window, Cancel takes no clicks or keys.
    cancel_->setEnabled(false);
    // Emitted without waiting for the half-second slide, so a listener may run while the result is
    // still moving into view.
    emit finished();
}

void DVBugReport::cancel()
{
    // Goes through the window's close event, so Cancel and Close get the same closing picture as
    // the title bar.
    if (window_)
        window_->close();
}
