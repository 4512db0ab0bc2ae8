/*
 * Checks the alert effect, in which an alert wobbles into place while a ripple spreads over the
 * window behind it. The first tests take the static calculations and the ripple view by
 * themselves; the RipplerRun fixture then plays whole runs on the test clock. RNRippler moves the
 * alert into a front window and lays a ripple view over the back window, both centred on the same
 * rectangle. startAnimation() plays the ripple-in before it returns, so anything that observes or
 * interrupts the run has to be set up before that call.
 */
#include "AnimationTestSupport.h"

#include "toolkit/controls/TransparentWindow.h"
#include "toolkit/animation/RNPrivateRippleView.h"
#include "toolkit/animation/RNRippler.h"

#include <QDir>
#include <QLabel>
#include <QPainter>

TEST(Rippler, AlertRectIsCentred)
{
    // Half the spare room on each side: (800 - 300) / 2 = 250 and (600 - 120) / 2 = 240.
    EXPECT_EQ(RNRippler::alertRectFor(QSize(800, 600), QSize(300, 120)), QRect(250, 240, 300, 120));
}

TEST(Rippler, WobbleAndPhaseAtTheirSamplePoints)
{
    EXPECT_FLOAT_EQ(RNRippler::wobbleScale(0), 1.0f);
    EXPECT_LT(RNRippler::wobbleScale(0.01), 1.0f);  // dips first
    EXPECT_NEAR(RNRippler::wobbleScale(0.12), 0.8876, 0.0005);
    EXPECT_GT(RNRippler::wobbleScale(0.37), 1.05f);  // then overshoots
    EXPECT_NEAR(RNRippler::wobbleScale(1.49), 1.0, 0.005);

    struct Case {
        float progress, phase;
    } cases[] = {{0, 0}, {0.5f, 191.4f}, {1, 382.8f}};
    // The phase grows in a straight line with progress: 0.5 * 382.8 = 191.4.
    for (const Case& c : cases)
        EXPECT_NEAR(RNPrivateRippleView::phaseFor(c.progress), c.phase, 0.001) << c.progress;
}

TEST(Rippler, RippleViewRedrawsEverySecondUpdate)
{
    QWidget base;
    base.resize(50, 50);
    RNPrivateRippleView ripple(&base);
    // Expected count after each of six updates: the first draws nothing, then the second, fourth
    // and sixth each add one redraw.
    const int expected[] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        ripple.setProgress(0.1f * float(i + 1));
        EXPECT_EQ(ripple.displayCount(), expected[i]) << i + 1;
    }
}

TEST(Rippler, RippleMovesOnlyTheRingAroundTheAlert)
{
    QImage stripes(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A checkerboard of 6-pixel squares, because pixels shifted within a plain area would look
    // unchanged.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            stripes.setPixel(x, y, ((x / 6 + y / 6) % 2) ? qRgb(30, 60, 120) : qRgb(220, 230, 240));
    const QRectF alert(150, 120, 100, 60);
    const QImage out = RNPrivateRippleView::rippleImage(stripes, alert, 60);
    // QRect's bottom() and right() are the last rows and columns inside it, hence <= in both
    // loops.
    auto differs = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (out.pixel(x, y) != stripes.pixel(x, y))
                    return true;
        return false;
    };
    EXPECT_FALSE(differs(QRect(165, 125, 70, 50)));        // under the alert (its corners are round)
    // This area lies 11 to 50 pixels above the alert's top edge at 120; the strip checked next is
    // more than 100 pixels away from it.
    EXPECT_TRUE(differs(QRect(150, 70, 100, 40)));         // the ring above it
    EXPECT_FALSE(differs(QRect(0, 0, 400, 20)));           // beyond the front
    EXPECT_EQ(RNPrivateRippleView::rippleImage(stripes, alert, 0), stripes);  // no wave yet
}

class RipplerRun : public AnimationTest {
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        back = window(QRect(100, 100, 800, 600));
        QPalette pal = back->palette();
        pal.setColor(QPalette::Window, QColor(70, 120, 180));
        back->setPalette(pal);
        back->setAutoFillBackground(true);
        // Rows of text with alternating backgrounds give the ripple edges to bend.
        for (int i = 0; i < 12; ++i) {
            auto* l = new QLabel(QStringLiteral("Row %1 of the report").arg(i + 1), back);
            l->setGeometry(30, 20 + i * 45, 740, 30);
            l->setStyleSheet(QStringLiteral("background: %1; color: black;").arg(i % 2 ? "#f4f4f4" : "#dde6ef"));
            l->show();
        }
        // Created without a parent, because RNRippler puts it into its front window.
        alert = new QLabel(QStringLiteral("Print the mail merge?"));
        alert->setAlignment(Qt::AlignCenter);
        alert->resize(300, 120);
    }
    QWidget* back = nullptr;
    QLabel* alert = nullptr;
};

TEST_F(RipplerRun, RippleInWobblesAndEndsAtRest)
{
    RNRippler rippler(back, alert);
    TransparentWindow* front = rippler.frontWindow();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->geometry(), QRect(back->mapToGlobal(QPoint(250, 240)), QSize(300, 120)));
    EXPECT_EQ(front->parentWidget(), back);
    EXPECT_FALSE(front->hasShadow());
    EXPECT_EQ(alert->parentWidget(), front);
    ASSERT_NE(rippler.rippleView(), nullptr);
    EXPECT_EQ(rippler.rippleView()->parentWidget(), back);
    EXPECT_EQ(rippler.rippleView()->rippleRect(), QRectF(250, 240, 300, 120));

    // Sample the wobble as the frames go by.
    QList<QSize> sizes;
    // Connected before the start, since the frames go by inside startAnimation().
    QObject::connect(&rippler, &QVariantAnimation::valueChanged, [&] { sizes.append(front->size()); });
    rippler.startAnimation();
    EXPECT_DOUBLE_EQ(RNAnimationClock::started().value(0), 1.35);
    // Without a single sample, min_element would return end(), which must not be dereferenced.
    ASSERT_FALSE(sizes.isEmpty());
    const int smallest = std::min_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
                             return a.width() < b.width();
                         })->width();
    EXPECT_NEAR(smallest, 300 * 0.887, 4);
    EXPECT_EQ(front->geometry(), QRect(back->mapToGlobal(QPoint(250, 240)), QSize(300, 120)));
    EXPECT_EQ(rippler.startTime(), 0);
    // 40 frames a second for 1.35 s, the ripple redrawn on every second one.
    EXPECT_NEAR(rippler.rippleView()->displayCount(), 27, 2);
    EXPECT_FLOAT_EQ(rippler.rippleView()->progress(), 1.0f);

    // When the variable names a directory, four stages of the ripple are saved there to be looked
    // at; otherwise this part does nothing.
    const QString dir = qEnvironmentVariable("KELTO_EFFECT_FRAMES");
    if (!dir.isEmpty()) {
        RNPrivateRippleView* ripple = rippler.rippleView();
        for (float p : {0.1f, 0.3f, 0.5f, 0.8f}) {
            // Set twice because the view redraws on every second update: one of the two calls
            // draws this stage, whatever the count was before.
            ripple->setProgress(p);
            ripple->setProgress(p);
            QImage shot = back->grab().toImage();
            // The alert sits in a window of its own, which grab() on the back window leaves out,
            // so it is painted in over a grey backing.
            QPainter(&shot).fillRect(QRect(250, 240, 300, 120), QColor(232, 232, 232));
            QPainter(&shot).drawPixmap(QPoint(250, 240), alert->grab());
            shot.save(QDir(dir).filePath(QStringLiteral("ripple-%1.png").arg(int(p * 100), 3, 10, QLatin1Char('0'))));
        }
    }
}

TEST_F(RipplerRun, DismissalFadesOutAndForbidsAnotherStart)
{
    RNRippler rippler(back, alert);
    // A QPointer turns null when its object is destroyed, which is how the removal of the ripple
    // view is seen below.
    QPointer<RNPrivateRippleView> ripple = rippler.rippleView();
    // Dismissed while rippling in (from inside the ripple-in's own run).
    RNAnimationClock::schedule(0.5, nullptr, [&] { rippler.startBackwardsAnimation(); });
    rippler.startAnimation();
    EXPECT_TRUE(rippler.backwards());
    EXPECT_EQ(rippler.state(), QAbstractAnimation::Stopped);
    // The dismissal at 0.5 s cuts into the wobble, yet the front window has to be back at its full
    // size.
    EXPECT_EQ(rippler.frontWindow()->size(), QSize(300, 120));
    RNAnimationClock::advance(0.6);
    // Deferred deletion waits for an event loop, and none runs here, so those events are delivered
    // by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rippler.frontWindow()->isVisible());
    EXPECT_FALSE(ripple);

    // Cleared so that an empty list afterwards can be put down to the refused start alone.
    RNAnimationClock::clearStarted();
    rippler.startAnimation();
    EXPECT_TRUE(RNAnimationClock::started().isEmpty());
}
