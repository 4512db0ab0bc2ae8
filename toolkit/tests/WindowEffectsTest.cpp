/*
 * Runs the window effects and checks where windows end up, which stay visible and how long the
 * animations were asked to last. In the fixture's tests a blocking effect has reached its end when
 * the call returns, while timed work waits until RNAnimationClock::advance() moves the time on.
 * The clock also lists the durations started since the last clearStarted(). The clock, the screen
 * rectangle and the modifier keys are set through static calls, so a test that depends on one sets
 * it before starting an effect. The last test runs in real time instead.
 */
#include "AnimationTestSupport.h"

#include "toolkit/animation/RNAnimatorGenie.h"
#include "toolkit/animation/RNDrapeAnimator.h"
#include "toolkit/animation/RNPropertyAnimator.h"
#include "toolkit/animation/RNTransition.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QToolBar>

using namespace RNViewAnimation;

namespace {
// Top-level windows on screen, other than the given ones.
QList<QWidget*> visibleWindowsExcept(const QList<QWidget*>& known)
{
    // Hidden windows are left out, so a closed effect window drops from the result even while its
    // deletion is still pending.
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !known.contains(w))
            out.append(w);
    return out;
}

void closeAll(const QList<QWidget*>& windows)
{
    for (QWidget* w : windows)
        w->close();  // windows of the effects delete themselves on closing
    QApplication::processEvents();
}
}  // namespace

TEST_F(AnimationTest, GenieDurationStretchesWithShiftAndControl)
{
    // Shift stretches 0.37 to 0.37 * 8 = 2.96 seconds and Shift with Meta to 0.37 * 32 = 11.84;
    // Meta alone changes nothing. On the Mac, Qt reports the Control key as MetaModifier.
    struct Case {
        Qt::KeyboardModifiers mods;
        double expected;
    } cases[] = {
        {Qt::NoModifier, 0.37},
        {Qt::ShiftModifier, 0.37 * 8},
        {Qt::ShiftModifier | Qt::MetaModifier, 0.37 * 32},
        {Qt::MetaModifier, 0.37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        modifiers = c.mods;
        EXPECT_NEAR(RNAnimatorGenie::effectiveDuration(0.37), c.expected, 1e-9);
        QWidget* w = window(QRect(100, 100, 200, 100));
        // Clearing the list makes the one entry found below this genie's own. The call passes no
        // duration, so the match also pins the default at 0.37 seconds.
        RNAnimationClock::clearStarted();
        singleAnimator(w)->genieToPoint(QPointF(10, 10), 0.5);
        ASSERT_EQ(RNAnimationClock::started().size(), 1);
        EXPECT_NEAR(RNAnimationClock::started().first(), c.expected, 0.001);
        // Scaled by 0.5 the destination differs in size from the window, so a picture window stays
        // behind; it is closed here before the next row.
        closeAll(visibleWindowsExcept({}));
    }
}

TEST_F(AnimationTest, GenieEndsByRule)
{
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1000, 800); });
    const QList<QWidget*> before = visibleWindowsExcept({});

    // Scale factor 0 becomes 0.001: a 600 x 400 window ends in a 0.6 x 0.4 rectangle and closes.
    QWidget* w = window(QRect(50, 50, 600, 400));
    singleAnimator(w)->genieToPoint(QPointF(300, 20), 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(visibleWindowsExcept(before).isEmpty());  // the destination closed too

    // A rectangle of exactly the window's size: the window moves there and is shown.
    QWidget* same = window(QRect(50, 50, 300, 200));
    singleAnimator(same)->genieToRect(QRectF(400, 100, 300, 200));
    EXPECT_TRUE(same->isVisible());
    EXPECT_EQ(RNGeometry::frame(same), QRectF(400, 100, 300, 200));
    EXPECT_EQ(visibleWindowsExcept(before), QList<QWidget*>{same});

    // Any other rectangle: the window closes and a picture of it stays in the rectangle.
    QWidget* other = window(QRect(50, 50, 300, 200));
    singleAnimator(other)->genieToRect(QRectF(10, 10, 30, 20), 0.2);
    EXPECT_FALSE(other->isVisible());
    // The window named same is still on screen from the step before, so it counts as known and
    // only the picture window is left.
    const QList<QWidget*> left = visibleWindowsExcept(before + QList<QWidget*>{same});
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(RNGeometry::frame(left.first()), QRectF(10, 10, 30, 20));
    auto* picture = left.first()->findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    closeAll(left);
}

TEST_F(AnimationTest, GenieFramesNarrowTowardsTheDestination)
{
    // Destination rectangles count y upwards from the bottom of the screen, so the conversion
    // needs a fixed height. With 800, the rectangle at y = 100 of height 24 starts at 800 - 100 -
    // 24 = 676 in Qt's coordinates, well under the window.
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1000, 800); });
    QWidget* w = window(QRect(100, 50, 320, 240));
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(40, 110, 200));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("Kelto"), w);
    label->setGeometry(20, 20, 200, 40);
    label->show();
    // Into a small rectangle below the window's centre.
    RNAnimatorGenie genie(w, QRectF(240, 100, 32, 24), 0.37);
    // The genie is never started: frameImage() is asked for single frames by progress from 0 to 1,
    // so no time has to pass.
    const QImage start = genie.frameImage(0);
    const QImage mid = genie.frameImage(0.5);
    const QImage end = genie.frameImage(1);
    // Gives the span from the first to the last pixel in row y that is not fully transparent, both
    // included: pixels 3 and 7 give 7 - 3 + 1 = 5, whatever lies between. An empty row gives 0.
    auto paintedWidth = [](const QImage& img, int y) {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    };
    // Frame images start at the surface's top left corner, not the screen's, so the window's
    // rectangle is shifted by that corner before pixels are read.
    const QRect s = w->geometry().translated(-genie.surfaceGeometry().topLeft());
    EXPECT_NEAR(paintedWidth(start, s.top() + 5), 320, 2);
    EXPECT_NEAR(paintedWidth(start, s.bottom() - 5), 320, 2);
    // Halfway the top is still wide while the bottom has narrowed into a funnel.
    EXPECT_GT(paintedWidth(mid, s.top() + 2), 200);
    int narrowest = 1000;
    // The rows run on past the window's bottom, since the funnel reaches down to the destination.
    // Empty rows are skipped, or their 0 would count as the narrowest; if no row is painted, 1000
    // remains and the check fails.
    for (int y = s.top(); y < mid.height(); ++y)
        if (int pw = paintedWidth(mid, y); pw > 0)
            narrowest = std::min(narrowest, pw);
    EXPECT_LT(narrowest, 100);
    // At the end the picture fills the destination only.
    const QRectF d = RNGeometry::qtScreenRect(QRectF(240, 100, 32, 24)).translated(-QPointF(genie.surfaceGeometry().topLeft()));
    EXPECT_GT(qAlpha(end.pixel(d.center().toPoint())), 0);
    EXPECT_EQ(qAlpha(end.pixel(s.topLeft() + QPoint(3, 3))), 0);

    // Frames to look at: KELTO_EFFECT_FRAMES=<folder>.
    const QString dir = qEnvironmentVariable("KELTO_EFFECT_FRAMES");
    // Each frame is laid over plain grey because RGB32 keeps no transparency. The progress is
    // padded to three digits, so 0.25 is saved as genie-025.png and the names sort in order. The
    // folder must exist already, as saving does not create it.
    if (!dir.isEmpty()) {
        for (double p : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            QImage shot(genie.surfaceGeometry().size(), QImage::Format_RGB32);
            shot.fill(QColor(230, 230, 230));
            QPainter(&shot).drawImage(0, 0, genie.frameImage(p));
            shot.save(QDir(dir).filePath(QStringLiteral("genie-%1.png").arg(int(p * 100), 3, 10, QLatin1Char('0'))));
        }
    }
}

TEST_F(AnimationTest, PromotionKeepsTheScreenPlaceAndGlueMovesAlong)
{
    QWidget* v = view(QRect(30, 40, 100, 50), QRect(200, 150, 400, 300));
    QWidget* old = v->window();
    // Taken before the promotion, so the new window is compared with the place the view had in its
    // old parent.
    const QPoint place = v->mapToGlobal(QPoint(0, 0));
    std::unique_ptr<QWidget> promoted(promoteToWindow(v));
    EXPECT_EQ(promoted->geometry(), QRect(place, QSize(100, 50)));
    EXPECT_EQ(v->parentWidget(), promoted.get());
    EXPECT_EQ(v->pos(), QPoint(0, 0));
    EXPECT_TRUE(promoted->isVisible());

    old->move(old->pos() + QPoint(25, 10));
    EXPECT_EQ(promoted->geometry().topLeft(), place + QPoint(25, 10));

    // The unique_ptr gives the window up here and has no further part in its lifetime. The view
    // returns to (30, 40) although the old window has moved, because the glued window moved by the
    // same amount.
    QWidget* back = demoteToViewInWindow(promoted.release(), old);
    EXPECT_EQ(back, v);
    EXPECT_EQ(v->parentWidget(), old);
    EXPECT_EQ(v->pos(), QPoint(30, 40));

    // Without glue the new window stays put.
    std::unique_ptr<QWidget> loose(promoteToWindowAndRedisplay(v, false, false));
    const QPoint at = loose->pos();
    old->move(old->pos() + QPoint(5, 5));
    EXPECT_EQ(loose->pos(), at);
}

TEST_F(AnimationTest, DanceReturnsToItsStart)
{
    // These are relative steps that add up to 0. The window stands at -6, 0, 6, 0, -6, 0 from its
    // start, so a step left out or repeated would leave it 6 pixels off.
    const int offsets[] = {-6, 6, 6, -6, -6, 6};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(danceOffset(n), offsets[n - 1]) << n;
    QWidget* w = window(QRect(100, 100, 200, 100));
    const QPoint start = w->pos();
    dance(w);
    // The call takes the first step itself; the other five wait for the clock and are over within
    // 0.1 seconds.
    EXPECT_EQ(w->pos(), start + QPoint(-6, 0));
    RNAnimationClock::advance(0.1);
    EXPECT_EQ(w->pos(), start);
    EXPECT_EQ(RNAnimationClock::pendingCount(), 0);
}

TEST_F(AnimationTest, ToolbarViewAnswersTheLastToolbar)
{
    QMainWindow main;
    // Without a toolbar the answer is null, so callers have to check it.
    EXPECT_EQ(toolbarView(&main), nullptr);
    main.addToolBar(QStringLiteral("one"));
    QToolBar* second = main.addToolBar(QStringLiteral("two"));
    EXPECT_EQ(toolbarView(&main), second);
    EXPECT_EQ(themeView(&main), &main);
}

TEST_F(AnimationTest, MirrorIsAnOffScreenCopy)
{
    QWidget* w = window(QRect(100, 100, 200, 100));
    // With false the original stays visible. The mirror comes back unshown, at the same geometry,
    // and holds a picture in a label instead of the live content.
    std::unique_ptr<QWidget> mirror(createMirrorWindowAndHide(w, false));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(mirror->isVisible());
    EXPECT_EQ(mirror->geometry(), w->geometry());
    auto* picture = mirror->findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 200, 100));

    std::unique_ptr<QWidget> hiding(createMirrorWindowAndHide(w, true));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(AnimationTest, DrapeCoversTheScreensAtHalfOpacity)
{
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1000, 800); });
    QPointer<QWidget> drape = drapeOverScreens();
    ASSERT_TRUE(drape);
    EXPECT_NEAR(drape->windowOpacity(), RNDrapeAnimator::normalAlpha, 0.01);
    EXPECT_EQ(drape->geometry(), QRect(0, 0, 1000, 800));
    EXPECT_TRUE(drape->isVisible());
    RNAnimationClock::advance(0.2);  // the delayed show keeps it as it is
    EXPECT_NEAR(drape->windowOpacity(), 0.5, 0.01);
    drape->close();
    QApplication::processEvents();
    // Deferred deletion normally waits for control to return to an event loop, and none is running
    // here, so it is delivered by hand before the guarded pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(drape);
}

namespace {
class Receiver : public QObject {
    Q_OBJECT
public:
    // The animator finds this method by the name given to setMethod(), so it must stay invokable
    // and its name must match that string.
    Q_INVOKABLE void smoothAlpha(const QVariant& v) { values.append(v.toFloat()); }
    QList<float> values;
};
}  // namespace

TEST_F(AnimationTest, PropertyAnimatorFeedsRisingNumbers)
{
    Receiver r;
    RNPropertyAnimator a(0.5, QEasingCurve::InOutQuad);
    a.setObject(&r);
    a.setMethod("smoothAlpha");
    a.setMin(0);
    a.setMax(1);
    a.startAnimation();
    ASSERT_GE(r.values.size(), 10);
    EXPECT_FLOAT_EQ(r.values.last(), 1.0f);
    EXPECT_TRUE(std::is_sorted(r.values.begin(), r.values.end()));
    // InOutQuad begins as 2 * t * t, which reaches 0.1 at t of about 0.22, so the first value must
    // arrive within roughly 0.11 of the 0.5 seconds.
    EXPECT_LT(r.values.first(), 0.1f);
    EXPECT_DOUBLE_EQ(RNAnimationClock::started().value(0), 0.5);
}

TEST_F(AnimationTest, TransitionReturnsAtOnceAndClearsAfterASecond)
{
    QWidget* w = window(QRect(100, 100, 200, 100));
    QPointer<RNTransition> t = RNTransition::start(w, 4, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->option(), 0x81);
    QPointer<QWidget> cover = t->cover();
    EXPECT_TRUE(cover && cover->isVisible());
    // Halfway, the picture has moved by 200 * 0.5 = 100 pixels and kept its size.
    EXPECT_EQ(t->pictureRect(0.5), QRectF(100, 0, 200, 100));  // sliding right
    // Steps just past the full second. The transition and its cover then delete themselves, which
    // is why both are held by guarded pointers.
    RNAnimationClock::advance(1.01);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t);
    EXPECT_FALSE(cover);

    // A view is lifted into a window glued to its old one first.
    QWidget* v = view(QRect(10, 10, 50, 50));
    QWidget* old = v->window();
    singleAnimator(v)->transitionWindow(1, 0);
    // The view is still a child widget, but its window is now the new one, whose parent is the old
    // window.
    EXPECT_TRUE(v->isWindow() == false && v->window() != old);
    EXPECT_EQ(v->window()->parentWidget(), old);
    RNAnimationClock::advance(1.01);
}

TEST(RealTimeEffects, BlockingEffectsKeepTheEventLoopRunning)
{
    RNAnimationClock::setManual(false);
    // Fixes the answer to no keys held; with Shift down, the 0.1 seconds below would stretch to
    // 0.8.
    KTEnvironment::setModifiersOverride([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
    QWidget w;
    w.setGeometry(100, 100, 200, 100);
    w.show();
    bool fired = false;
    // The test never returns to an event loop itself, so this timer can fire only if the genie
    // handles events while it blocks.
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    RNAnimationClock::clearStarted();
    // The effect wants a bottom-up rectangle, so the Qt one is converted. Its size equals the
    // window's 200 x 100, so the window itself moves there and stays visible.
    const QRectF same = RNGeometry::macScreenRect(QRectF(150, 120, 200, 100));
    singleAnimator(&w)->genieToRect(same, 0.1);
    EXPECT_TRUE(fired);  // other events ran while the genie blocked its caller
    // It blocked for its own animation of a tenth of a second, to its end.
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_EQ(RNAnimationClock::started(), QList<double>{0.1});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), QRect(150, 120, 200, 100));

    // The transition's second is a timer: the call returns before it has run.
    QPointer<RNTransition> t = RNTransition::start(&w, 1, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->state(), QAbstractAnimation::Running);
    // Stopped by hand, since the test does not wait out the second.
    t->stop();
    // The override outlives the test unless replaced, so an empty function takes the place of the
    // lambda.
    KTEnvironment::setModifiersOverride({});
}

#include "WindowEffectsTest.moc"
