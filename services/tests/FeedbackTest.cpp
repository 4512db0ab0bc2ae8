// The feedback window sends its report to a server on 127.0.0.1 off the window's thread, with
// every value escaped, and tells what the server answered; the contact choice asks once.

#include "platform/KTCompositor.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTTestWait.h"
#include "services/DVBugReport.h"
#include "services/DVCrashLogFinder.h"
#include "services/DVServiceRequest.h"
#include "services/tests/KTTestWebServer.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Splits at & and = before decoding, so those characters inside a value stay in it:
// "description=x%3D1%26y" gives "x=1&y". A plus sign is left as it is and does not become a space.
QMap<QString, QString> formValues(const QByteArray& encoded)
{
    QMap<QString, QString> values;
    for (const QByteArray& pair : encoded.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        values.insert(QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return values;
}

}  // namespace

TEST(ServiceRequest, OnlyHttpsOrTheLoopbackHost)
{
    // Scheme and host count together: https may go to another host, plain http only to the
    // loopback host, whether written as name, IPv4 or IPv6 address. Another scheme is refused even
    // on loopback, and so is an empty address.
    const QList<std::pair<QString, bool>> cases = {
        {"https://maker.example/x", true}, {"http://127.0.0.1:8080/x", true}, {"http://localhost/x", true},
        {"http://[::1]/x", true},          {"http://maker.example/x", false}, {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},     {"", false},
    };
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(DVServiceRequest::isAllowedAddress(QUrl(address)), allowed) << address.toStdString();
}

TEST(CrashLogFinder, NewestReportOfTheProgramBelowTheFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("deep/er");
    // The age is in seconds before now. The time is set while the file is open, because
    // setFileTime() needs an open file.
    auto write = [&](const QString& name, const QByteArray& text, int age) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
    };
    // The expected file is 10 seconds old and two folders down. Both files of 1 second are newer
    // but must be passed over, one for the start of its name and one for its ending.
    write("Kelto_old.crash", "old", 100);
    write("deep/er/Kelto_new.crash", "new", 10);
    write("Other_newest.crash", "other", 1);
    write("Kelto_newest.log", "not a crash", 1);
    EXPECT_EQ(DVCrashLogFinder::newestCrashLogText("Kelto", dir.path()), "new");
    // Null and not merely empty, so that "no report found" differs from a report without text.
    EXPECT_TRUE(DVCrashLogFinder::newestCrashLogText("Nothing", dir.path()).isNull());
}

TEST(Feedback, ReportsArriveEscapedAndTheReplyIsTold)
{
    KTTestWebServer server;
    KTSettings::standard().setValue("DVWebsiteURL", server.base());
    // A folder that does not exist keeps crash logs of the machine running the test out of the
    // report; the crashLog field is then a single space.
    KTSettings::standard().setValue("DVCrashReportFolder", "/nonexistent-crash-folder");
    struct Case {
        QByteArray reply;
        QString message;
    };
    // The line break after OK must not matter. An empty reply counts as a failure just like a
    // refusal, although the request itself got through.
    const Case cases[] = {
        {"OK\n", "Your report has been submitted successfully."},
        {"Fail", "There was an error when submitting your report. No report has been sent."},
        {"", "There was an error when submitting your report. No report has been sent."},
    };
    for (const Case& c : cases) {
        server.requests.clear();
        if (c.reply.isEmpty())
            server.setPage("/fbug/ktsubmit.php", "", "text/plain");
        else
            server.setPage("/fbug/ktsubmit.php", c.reply, "text/plain");
        DVBugReport report;
        // The subject holds the characters that separate parts of an address or a form, so a value
        // left unescaped would arrive cut or split.
        report.subject()->setText("a&b=c+d?e#f");
        report.report()->setPlainText("line 1\nx=1&y=2");
        report.type()->setCurrentIndex(1);
        QSignalSpy done(&report, &DVBugReport::finished);
        report.sendButton()->click();
        // Checked directly after the click, before any event is processed: the button must be off
        // at once, or a second click could send the report twice.
        EXPECT_FALSE(report.sendButton()->isEnabled());  // the window goes on while the request runs
        ASSERT_TRUE(KTTestWait::until([&] { return done.count() > 0; }));
        ASSERT_EQ(server.requests.size(), 1);
        const auto& r = server.requests.first();
        EXPECT_EQ(r.method, "POST");
        // Title, type and email travel in the address, while the description and the crash log
        // come in the body and are read from there below.
        const QUrlQuery query(QUrl(QString::fromLatin1(r.target)));
        EXPECT_EQ(query.queryItemValue("title", QUrl::FullyDecoded), "a&b=c+d?e#f");
        EXPECT_EQ(query.queryItemValue("type", QUrl::FullyDecoded), "Feature Request");
        // The contact choice was not touched, so no address may be sent.
        EXPECT_EQ(query.queryItemValue("email", QUrl::FullyDecoded), "Anonymous");
        const auto form = formValues(r.body);
        EXPECT_EQ(form.value("description"), "line 1\nx=1&y=2");
        EXPECT_EQ(form.value("crashLog"), " ");
        EXPECT_EQ(report.errorMessage()->text(), c.message);
        EXPECT_TRUE(report.errorMessage()->isVisibleTo(report.window()));
        // The button that sent the report now closes the window, so it has to be enabled again.
        EXPECT_EQ(report.sendButton()->text(), "Close");
        EXPECT_TRUE(report.sendButton()->isEnabled());
    }
    KTSettings::standard().remove("DVWebsiteURL");
    KTSettings::standard().remove("DVCrashReportFolder");
}

// The first choice of the address asks; "Don't Send" goes back to item 0 and stores NO, "Send"
// keeps the address and stores YES; once stored, choices are stored without a question.
TEST(Feedback, ContactDetailsAreConfirmedOnce)
{
    for (const char* answer : {"Don't Send", "Send"}) {
        // The question depends on whether a value is stored, so each answer starts without one.
        KTSettings::standard().remove("DVSendContactDetails");
        DVBugReport report;
        QComboBox* contact = report.contactChoice();
        // The choice is made by code, so its handler is called directly afterwards.
        contact->setCurrentIndex(2);
        report.sendContactDetails();
        auto* sheet = report.window()->findChild<QMessageBox*>("contactSheet");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->text(), "Are you sure you want to send contact details?");
        // The buttons are found by their text; click() runs their handlers before it returns, so
        // the results can be read directly.
        for (QAbstractButton* b : sheet->buttons())
            if (b->text() == answer)
                b->click();
        const bool yes = QString(answer) == "Send";
        EXPECT_EQ(contact->currentIndex(), yes ? 2 : 0);
        // A refusal must be stored too. The value alone could not show this, since a missing one
        // may also read as false.
        EXPECT_TRUE(KTSettings::standard().hasStoredValue("DVSendContactDetails"));
        EXPECT_EQ(KTSettings::standard().boolValue("DVSendContactDetails"), yes);

        // Now the opposite of the first answer is chosen: after "Send" item 0, which stores NO,
        // and after "Don't Send" item 2, which stores YES.
        contact->setCurrentIndex(yes ? 0 : 2);
        report.sendContactDetails();
        EXPECT_EQ(KTSettings::standard().boolValue("DVSendContactDetails"), !yes);
        // Only visible boxes count, because the one already answered may still exist as a hidden
        // child of the window.
        int sheets = 0;
        for (QMessageBox* box : report.window()->findChildren<QMessageBox*>())
            sheets += box->isVisible() ? 1 : 0;
        EXPECT_EQ(sheets, 0);
    }
    KTSettings::standard().remove("DVSendContactDetails");
}

// With "Animations" on, sending fades the form away while Send slides out to the right and Cancel
// takes its place; after the reply and a second the result fades in and Send comes back as Close
// where it stood. Closing lets a picture of the window grow by 108 points a side (and the same
// proportion up and down) while it fades; with "Animations" off all of it happens at once and
// the window just closes.
TEST(Feedback, TheButtonsSlideAndTheClosingWindowGrowsAndFades)
{
    KTTestWebServer server;
    server.setPage("/fbug/ktsubmit.php", "OK", "text/plain");
    KTSettings::standard().setValue("DVWebsiteURL", server.base());
    KTSettings::standard().setValue("DVCrashReportFolder", "/nonexistent-crash-folder");
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        KTSettings::standard().setValue("Animations", animated);
        // With the clock in manual mode animations move only through advance(), so states halfway
        // can be checked however slow the machine is.
        RNAnimationClock::setManual(true);
        RNBlockAnimator::reset();
        DVBugReport report;
        RNAnimationClock::advance(0.1);
        QCoreApplication::processEvents();
        QWidget* window = report.window();
        ASSERT_TRUE(window && window->isVisible());
        QPushButton* send = report.sendButton();
        QPushButton* cancel = report.cancelButton();
        const QRect sendPlace = send->geometry();
        const QRect cancelPlace = cancel->geometry();
        // Send must start to the right of Cancel; the checks that the two change places would
        // otherwise mean little.
        ASSERT_GT(sendPlace.x(), cancelPlace.x());

        // Forgets the animations of the opening window, so that the list below holds only what the
        // click started.
        RNAnimationClock::clearStarted();
        send->click();
        if (animated) {
            EXPECT_EQ(RNAnimationClock::started(), QList<double>{0.5});
            EXPECT_EQ(send->geometry(), sendPlace);  // not yet moved
            // Well past the 0.5 seconds of the animation, so the end positions are reached.
            RNAnimationClock::advance(1.0);
        } else {
            EXPECT_TRUE(RNAnimationClock::started().isEmpty());
        }
        // One point beyond the parent's right edge, so nothing of the button shows.
        const int outside = send->parentWidget()->width() + 1;
        EXPECT_EQ(send->x(), outside);
        EXPECT_EQ(cancel->geometry(), sendPlace);
        EXPECT_FALSE(window->findChild<QWidget*>("subject")->isVisible());  // the form faded away

        // The reply, then a second later the switch.
        ASSERT_TRUE(KTTestWait::until([&] { return !report.errorMessage()->text().isEmpty(); }));
        // The reply is already there, but the second after it runs on the manual clock and cannot
        // have passed during the wait, so the spy misses nothing.
        QSignalSpy done(&report, &DVBugReport::finished);
        // 0.9 seconds are too short and 1.1 in all are enough, which puts the switch at the second
        // between them.
        RNAnimationClock::advance(0.9);
        EXPECT_EQ(done.count(), 0);
        RNAnimationClock::advance(0.2);
        ASSERT_EQ(done.count(), 1);
        if (animated) {
            // The result already counts as shown while it fades in; the next step lets the fade
            // finish.
            EXPECT_FALSE(report.errorMessage()->isHidden());  // fading in
            RNAnimationClock::advance(1.0);
        }
        EXPECT_EQ(send->text(), "Close");
        EXPECT_EQ(send->geometry(), sendPlace);
        // The places are exchanged back: Cancel now waits outside, and it is disabled as well.
        EXPECT_EQ(cancel->x(), outside);
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_TRUE(report.errorMessage()->isVisible());
        EXPECT_EQ(report.errorMessage()->text(), "Your report has been submitted successfully.");

        // Close.
        const QRect frame = window->geometry();
        RNAnimationClock::clearStarted();
        send->click();
        // The pointer turns null when the picture's window is deleted, which the end of the loop
        // relies on.
        QPointer<QWidget> mirror = report.closingMirror();
        if (animated) {
            ASSERT_TRUE(mirror);
            EXPECT_TRUE(mirror->isVisible());
            // The height grows in proportion to the width: for a window of 540 by 270 it is 108 *
            // 270 / 540 = 54 points above and below.
            const int dy = qRound(108.0 * frame.height() / frame.width());
            // The mirror has its final size from the start and only the picture inside it grows,
            // so the picture begins at (108, dy), exactly over the place of the closed window.
            EXPECT_EQ(mirror->geometry(), frame.adjusted(-108, -dy, 108, dy));
            QWidget* picture = mirror->findChild<QLabel*>();
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->geometry(), QRect(108, dy, frame.width(), frame.height()));  // where the window was
            EXPECT_EQ(RNAnimationClock::started(), QList<double>{0.3});
            // Half of the 0.3 seconds: the width must lie strictly between the start and the end,
            // which is 2 * 108 = 216 points wider.
            RNAnimationClock::advance(0.15);
            EXPECT_GT(picture->width(), frame.width());  // growing, fading
            EXPECT_LT(picture->width(), frame.width() + 216);
            // 0.35 seconds in all, just past the end, so the picture fills the mirror.
            RNAnimationClock::advance(0.2);
            EXPECT_EQ(picture->geometry(), QRect(QPoint(0, 0), mirror->size()));
            RNAnimationClock::advance(1.0);
        } else {
            EXPECT_FALSE(mirror);
            EXPECT_TRUE(RNAnimationClock::started().isEmpty());
        }
        // Deferred deletes have to be carried out by hand here; only then do the window and the
        // mirror read as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(report.window());
        EXPECT_FALSE(mirror);
        // Back to the running clock; the next round sets the manual one again before it makes its
        // own report window.
        RNAnimationClock::setManual(false);
    }
    RNBlockAnimator::reset();
    KTSettings::standard().remove("Animations");
    KTSettings::standard().remove("DVWebsiteURL");
    KTSettings::standard().remove("DVCrashReportFolder");
}

// On a desktop without a compositor the closing picture is not see-through: the window is cut to
// the picture as it grows, and it grows without fading (a fade would show black).
TEST(Feedback, WithoutACompositorTheClosingPictureGrowsCutToItsShape)
{
    // Static like the clock mode and the settings below, so all of them are put back at the end,
    // or later tests would run as if without a compositor.
    KTCompositor::setOverride(false);
    KTSettings::standard().setValue("Animations", true);
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();
    DVBugReport report;
    RNAnimationClock::advance(0.1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(report.window() && report.window()->isVisible());
    const QSize size = report.window()->size();
    // Closing through Cancel shows the same picture without a report being sent, so no server is
    // needed.
    report.cancelButton()->click();
    QPointer<QWidget> mirror = report.closingMirror();
    ASSERT_TRUE(mirror);
    QWidget* picture = mirror->findChild<QLabel*>();
    ASSERT_TRUE(picture);
    // The shape must fit before the first step too, or a black border would show around the
    // picture at the start.
    EXPECT_EQ(mirror->mask().boundingRect(), picture->geometry());
    RNAnimationClock::advance(0.15);
    EXPECT_GT(picture->width(), size.width());
    EXPECT_EQ(mirror->mask().boundingRect(), picture->geometry());  // the shape follows
    // A fade would need an opacity effect on the picture, so its absence shows that there is none.
    EXPECT_EQ(picture->graphicsEffect(), nullptr);                  // no fade
    // Far past the end of the animation, so that the mirror has been given up for deletion before
    // the deferred deletes are carried out.
    RNAnimationClock::advance(1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mirror);
    RNAnimationClock::setManual(false);
    RNBlockAnimator::reset();
    KTCompositor::setOverride(std::nullopt);
    KTSettings::standard().remove("Animations");
}
