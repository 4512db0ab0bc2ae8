// The windows that talk to the maker's service, against a service on this machine: Send
// Feedback sent with Shift held to a service that answers at once, and the recovery sheet, which
// only OK closes once its address has gone.

#include "app/tests/KTAnsweringServer.h"
#include "app/tests/KTJourney.h"

#include "services/DVRegisterer.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

class JourneyServiceWindows : public Journey {
protected:
    void TearDown() override
    {
        KTEnvironment::setModifiersOverride({});
        RNAnimationClock::setManual(false);
        RNBlockAnimator::reset();
        for (const char* key : {"DVWebsiteURL", "DVCrashReportFolder"})
            KTSettings::standard().remove(QString::fromLatin1(key));
        Journey::TearDown();
    }

    static QWidget* shownWindowNamed(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == name)
                return w;
        return nullptr;
    }
};

}  // namespace

// Shift held on Send stretches the sending slide to 3 s; the service answers at once, so the
// result's slide comes while the sending one still runs. Whatever the order in which they end,
// the window ends in the result's state: the busy bar gone, the result shown, the one button
// left reading "Close" inside the window, and Close closes it.
TEST_F(JourneyServiceWindows, FeedbackSentWithShiftHeldEndsOnItsResult)
{
    KTAnsweringServer service("OK\n");
    KTSettings::standard().setValue(QStringLiteral("DVWebsiteURL"), service.base());
    KTSettings::standard().setValue(QStringLiteral("DVCrashReportFolder"), path(QStringLiteral("no-crashes")));
    KTSettings::standard().setValue(QStringLiteral("Animations"), true);
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();

    choose(QString::fromUtf8("Send Feedback…"));
    QWidget* window = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (window = shownWindowNamed(QStringLiteral("BugReportWindow"))) != nullptr; }));
    QPointer<QWidget> feedback = window;
    auto* subject = window->findChild<QLineEdit*>(QStringLiteral("subject"));
    auto* send = window->findChild<QPushButton*>(QStringLiteral("send"));
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cancel"));
    auto* result = window->findChild<QLabel*>(QStringLiteral("errorMessage"));
    auto* busy = window->findChild<QProgressBar*>();
    ASSERT_TRUE(subject && send && cancel && result && busy);
    QTest::keyClicks(subject, QStringLiteral("Slow slides"));

    KTEnvironment::setModifiersOverride([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
    QTest::mouseClick(send, Qt::LeftButton, Qt::ShiftModifier);
    // Shift let go at once: the result's slide, a second after the answer, takes its usual time
    // and would end before the sending one.
    KTEnvironment::setModifiersOverride([] { return Qt::KeyboardModifiers(); });
    ASSERT_TRUE(RNBlockAnimator::isAnimating());
    ASSERT_TRUE(settleUntil([&] { return !result->text().isEmpty(); })) << "the service's answer never came";
    EXPECT_EQ(result->text(), "Your report has been submitted successfully.");

    // A second after the answer the result's slide starts, the sending one still running; then
    // both run to their ends.
    RNAnimationClock::advance(1.0);
    RNAnimationClock::advance(RNAnimator::slowDuration + 1.0);
    settle();
    EXPECT_FALSE(busy->isVisible()) << "the busy bar still runs";
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(send->text(), "Close");
    EXPECT_TRUE(send->isVisible() && send->isEnabled());
    QWidget* bar = send->parentWidget();
    EXPECT_TRUE(bar->rect().contains(send->geometry())) << "Close stands outside the window";
    EXPECT_GT(cancel->x(), bar->width()) << "Cancel came back";

    QTest::mouseClick(send, Qt::LeftButton);
    RNAnimationClock::advance(1.0);
    EXPECT_TRUE(settleUntil([&] { return !feedback || !feedback->isVisible(); }));
}

// Before its address goes, Escape leaves the recovery sheet as Cancel does. Once the address has
// gone, while the answer is awaited and after it came (a code, or nothing: the failure), Cancel,
// Escape and the title bar's close leave it standing; OK closes it.
TEST_F(JourneyServiceWindows, OnlyOkClosesTheRecoverySheetOnceItsAddressWent)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    auto openSheet = [&]() -> DVRegisterer* {
        choose(QStringLiteral("Register for Recovery…"));
        DVRegisterer* sheet = nullptr;
        settleUntil([&] { return (sheet = qobject_cast<DVRegisterer*>(shownWindowNamed(DVRegisterer::windowName()))) != nullptr; });
        return sheet;
    };
    QPointer<DVRegisterer> sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->emailField(), Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return !sheet || !sheet->isVisible(); })) << "Escape left the form standing";

    // The ways out a person tries, none of which may close the sheet.
    const QList<std::pair<const char*, std::function<void(DVRegisterer*)>>> waysOut = {
        {"Cancel", [](DVRegisterer* s) { QTest::mouseClick(s->cancelButton(), Qt::LeftButton); }},
        {"Escape", [](DVRegisterer* s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"the close box", [](DVRegisterer* s) { s->close(); }},
    };
    for (const QByteArray answer : {QByteArray("CODE-1234"), QByteArray()}) {
        SCOPED_TRACE(answer.isEmpty() ? "no answer" : "a code");
        KTAnsweringServer service(answer);
        KTSettings::standard().setValue(QStringLiteral("DVWebsiteURL"), service.base());
        service.hold();
        sheet = openSheet();
        ASSERT_TRUE(sheet);
        QTest::keyClicks(sheet->emailField(), QStringLiteral("me+kelto@example.org"));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        ASSERT_TRUE(settleUntil([&] { return service.received() > 0; }));
        ASSERT_TRUE(sheet->isWaiting());
        for (const auto& [name, wayOut] : waysOut) {
            wayOut(sheet);
            settle();
            EXPECT_TRUE(sheet && sheet->isVisible()) << name << " closed the sheet while it waited";
        }
        service.letGo();
        ASSERT_TRUE(settleUntil([&] { return sheet && !sheet->isWaiting(); }));
        EXPECT_EQ(sheet->finalView()->text() == DVRegisterer::failureText(), answer.isEmpty());
        for (const auto& [name, wayOut] : waysOut) {
            wayOut(sheet);
            settle();
            EXPECT_TRUE(sheet && sheet->isVisible()) << name << " closed the sheet after the answer";
        }
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        EXPECT_TRUE(settleUntil([&] { return !sheet || !sheet->isVisible(); }));
    }
}
