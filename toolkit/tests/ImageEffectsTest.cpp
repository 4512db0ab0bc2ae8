#include "AnimationTestSupport.h"

#include "toolkit/animation/Effects.h"
#include "toolkit/animation/Rasterizing.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

TEST(ImageEffects, BlurSpreadsAPointAndSoftensTheEdges)
{
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(10, 10, qRgba(255, 255, 255, 255));
    const QImage blurred = Effects::blurAmount(dot, 2.0f, false);
    EXPECT_EQ(blurred.size(), dot.size());
    EXPECT_LT(qAlpha(blurred.pixel(10, 10)), 255);
    EXPECT_GT(qAlpha(blurred.pixel(12, 10)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 0);
    // Symmetric spread.
    EXPECT_EQ(blurred.pixel(8, 10), blurred.pixel(12, 10));
    EXPECT_EQ(blurred.pixel(10, 8), blurred.pixel(10, 12));

    QImage flat(20, 20, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(200, 100, 50));
    const QImage soft = Effects::blurAmount(flat, 3.0f, true);
    EXPECT_EQ(soft.pixel(10, 10), flat.pixel(10, 10));  // the inside keeps its colour
    EXPECT_LT(qAlpha(soft.pixel(0, 0)), 255);             // beyond the edge counts as clear
}

// A wide blur (made on a smaller copy) spreads an edge as the Gaussian of its radius does: half
// way at the edge, a smooth ramp that is all but done three radii away on either side.
TEST(ImageEffects, AWideBlurSpreadsAnEdgeOverThreeRadii)
{
    const float radius = 18.0f;
    QImage edge(480, 120, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::transparent);
    QPainter(&edge).fillRect(QRect(0, 0, 240, 120), Qt::white);
    const QImage blurred = Effects::blurAmount(edge, radius, false);
    ASSERT_EQ(blurred.size(), edge.size());
    const auto alphaAt = [&](int x) { return qAlpha(blurred.pixel(x, 60)); };
    EXPECT_NEAR(alphaAt(240), 128, 20);
    EXPECT_GE(alphaAt(240 - 3 * int(radius)), 245);
    EXPECT_LE(alphaAt(240 + 3 * int(radius)), 10);
    for (int x = 130; x < 350; ++x)
        EXPECT_GE(alphaAt(x) + 1, alphaAt(x + 1)) << "no ramp at " << x;
    // Within a radius of the edge the ramp is neither cut short nor flat.
    EXPECT_GT(alphaAt(240 - int(radius)), 190);
    EXPECT_LT(alphaAt(240 - int(radius)), 240);
}

TEST(ImageEffects, ImageViewAndCropping)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    std::unique_ptr<QLabel> view(Effects::imageViewValue(img));
    EXPECT_EQ(view->geometry(), QRect(0, 0, 32, 32));
    EXPECT_FALSE(view->hasScaledContents());
    EXPECT_EQ(view->frameShape(), QFrame::NoFrame);

    QImage quarters(40, 40, QImage::Format_ARGB32_Premultiplied);
    quarters.fill(Qt::blue);
    QPainter(&quarters).fillRect(20, 0, 20, 20, Qt::green);
    const QImage part = Effects::croppedWithFrame(quarters, QRectF(20, 0, 20, 20));
    EXPECT_EQ(part.size(), QSize(20, 20));
    EXPECT_EQ(QColor(part.pixel(5, 5)), QColor(Qt::green));
}

TEST_F(AnimationTest, AlphaImageKeepsTransparencyCompositedShowsWhatIsBelow)
{
    QWidget* w = window(QRect(0, 0, 100, 100));
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::blue);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    auto* half = new QWidget(w);
    half->setGeometry(10, 10, 40, 40);
    QPalette hp = half->palette();
    hp.setColor(QPalette::Window, QColor(255, 0, 0, 128));
    half->setPalette(hp);
    half->setAutoFillBackground(true);
    half->show();

    const QImage alpha = Rasterizing::alphaImage(half);
    EXPECT_EQ(alpha.size(), QSize(40, 40));
    EXPECT_NEAR(qAlpha(alpha.pixel(20, 20)), 128, 2);

    const QImage composited = Rasterizing::compositedImage(half);
    EXPECT_EQ(qAlpha(composited.pixel(20, 20)), 255);
    const QColor c(composited.pixel(20, 20));
    EXPECT_GT(c.red(), 100);
    EXPECT_GT(c.blue(), 100);  // the window's blue shows through
}

TEST_F(AnimationTest, ViewForClassNameAnswersTheFirstMatchingChild)
{
    QWidget* w = window();
    auto* plain = new QWidget(w);
    auto* first = new QPushButton(w);
    auto* second = new QPushButton(w);
    (void)plain;
    (void)second;
    struct Case {
        const char* name;
        QWidget* expected;
    } cases[] = {{"QPushButton", first}, {"QAbstractButton", first}, {"NoSuchClass", nullptr}, {"QLabel", nullptr}, {"", nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(Rasterizing::viewForClassName(w, QString::fromLatin1(c.name)), c.expected) << c.name;
}

TEST_F(AnimationTest, ScreenRectIsBottomLeftOnTheScreen)
{
    // A window with frame origin (300, 400), 500 x 400, on a 900-point-high screen; the view's
    // top-left corner sits at window point (10, 380) counted from the window's bottom.
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1440, 900); });
    QWidget* v = view(QRect(10, 20, 100, 50), RNGeometry::qtScreenRect(QRectF(300, 400, 500, 400)).toRect());
    EXPECT_EQ(Rasterizing::screenRect(v), QRectF(310, 730, 100, 50));
}
