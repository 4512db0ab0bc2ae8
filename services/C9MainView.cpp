/*
 * Builds a sky of decorations and four drifting clouds and replaces each cloud whose drift ends.
 * gotWindow starts the drifts; a finished cloud calls spawnNewCloud through its sl pointer, which
 * starts the next one, and so on until removeAll stops the animations and clears those pointers.
 * The random choices all draw from random(), so under a fixed source the order of the draws
 * decides the layout.
 */
#include "services/C9MainView.h"

#include "platform/KTNamedImage.h"
#include "services/C9Cloud.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

// Shared by all skies; while it is empty, each sky uses its own generator.
std::function<std::uint32_t()>& randomSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

// Whole seconds since 2001-01-01 00:00 GMT, clamped to an unsigned 32-bit seed.
std::uint32_t referenceSeconds()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 seconds = reference.secsTo(QDateTime::currentDateTimeUtc());
    return std::uint32_t(std::clamp<qint64>(seconds, 0, 4294967295LL));
}

constexpr float kTwoTo31 = 2147483648.0f;
constexpr int kInfoTop = 8;     // the bubble's top edge below the sky's top edge
constexpr int kInfoRight = 99;  // the bubble's right edge left of the sky's right edge

QLabel* imageLayer(QWidget* sky, const QString& name)
{
    auto* layer = new QLabel(sky);
    layer->setObjectName(name);
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QImage image = KTNamedImage::image(name);
    layer->setPixmap(QPixmap::fromImage(image));
    // Lets the shadow's picture stretch when placeDecorations widens its label to the sky's width.
    layer->setScaledContents(true);
    const QSizeF size = KTNamedImage::size(image);
    layer->resize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    return layer;
}

}  // namespace

C9MainView::C9MainView(QWidget* parent) : QWidget(parent), generator_(referenceSeconds())
{
    setObjectName(QStringLiteral("cloudView"));
    // Qt does not clear the background first, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Runs before QWidget destroys the child clouds, so none of them can call back into a sky that is
// going away.
C9MainView::~C9MainView() { removeAll(); }

void C9MainView::setRandomSourceForTesting(std::function<std::uint32_t()> source) { randomSource() = std::move(source); }

std::uint32_t C9MainView::random()
{
    if (randomSource())
        return randomSource()() & 0x7fffffffu;
    // Dropping the lowest bit gives the same range as the mask above, 0 to 2^31 - 1.
    return generator_() >> 1;
}

float C9MainView::randomFloatBetween(std::uint32_t value, float a, float b)
{
    // A value of 2^30 between 0 and 50 gives 25. The largest values round up to 2^31 as a float,
    // which is how b itself can come out.
    return float(value) / kTwoTo31 * (b - a) + a;
}

int C9MainView::randomIntBetween(std::uint32_t value, int a, int b)
{
    // n counts the values from a to b; for b < a it is negative and the steps go downwards.
    const int n = b >= a ? b - a + 1 : b - a - 1;
    // From 1 to 4, n is 4 and a value of 2^30 gives k = 2, hence 3. From 4 to 1, n is -4 and k
    // runs from 0 down to -3. Values that round up to 2^31 give k == n, one step past b, and are
    // turned back to a.
    const int k = int(float(value) / kTwoTo31 * float(n));
    return k == n ? a : a + k;
}

C9Cloud* C9MainView::makeCloud()
{
    auto* cloud = new C9Cloud(this);
    cloud->setObjectName(QStringLiteral("cloud"));
    // The index decides the image and so the size, which callers need before they can place the
    // cloud.
    cloud->setCloudIndex(C9RandomIntBetween(1, 4));
    clouds_.append(cloud);
    return cloud;
}

void C9MainView::gotWindow()
{
    // Emptying the list first matters: clearDecorations spares clouds still in it, so the old ones
    // would otherwise stay.
    removeAll();
    clearDecorations();

    infoCloud_ = imageLayer(this, QStringLiteral("Vedaz9InfoBubble"));
    topInnerShadow_ = imageLayer(this, QStringLiteral("Vedaz9InnerShadow"));
    placeDecorations();
    infoCloud_->show();
    topInnerShadow_->show();
    topInnerShadow_->raise();

    const double h = height();
    double x0 = 0;
    for (int i = 0; i < 4; ++i) {
        C9Cloud* cloud = makeCloud();
        cloud->stackUnder(infoCloud_);
        cloud->setOpacity(0.9);
        // Each cloud starts 10 before to 40 past the right edge of the last: a cloud 120 wide at x
        // = 10 puts the next between 120 and 170.
        const double x = C9RandomFloatBetween(-10, 40) + x0;
        // y counts up from the bottom, so the random number is the distance of the cloud's top
        // from the sky's top; a negative one cuts the cloud off above.
        const double y = h - C9RandomFloatBetween(-30, 50) - cloud->height();
        x0 = x + cloud->width();
        cloud->setPosition(QPointF(x, y));
        // Has to precede setupAnimation, which takes a random extra time from the sky.
        cloud->setSl(this);
        cloud->show();
        cloud->setupAnimation();
    }
}

void C9MainView::spawnNewCloud(C9Cloud* old)
{
    if (old) {
        clouds_.removeAll(old);
        // The old cloud is usually still running its own finished handler here, so it may only be
        // deleted later.
        old->deleteLater();
    }
    C9Cloud* cloud = makeCloud();
    const double y = height() - C9RandomFloatBetween(-20, 50) - cloud->height();
    cloud->setPosition(QPointF(-cloud->width(), y));
    cloud->setSl(this);
    if (infoCloud_)
        cloud->stackUnder(infoCloud_);
    cloud->show();
    cloud->setupAnimation();
    // A new cloud keeps its full opacity but for a short fade toward 0.95.
    cloud->addOpacityAnimation(0.95);
}

void C9MainView::removeAll()
{
    for (C9Cloud* cloud : std::as_const(clouds_)) {
        cloud->removeAllAnimations();
        // Without its sky, a stopped cloud cannot ask for a successor. The widget itself stays a
        // child of the sky.
        cloud->setSl(nullptr);
    }
    clouds_.clear();
}

void C9MainView::clearDecorations()
{
    // Clouds that were stopped stay on the sky until it is built again.
    for (C9Cloud* cloud : findChildren<C9Cloud*>(Qt::FindDirectChildrenOnly))
        if (!clouds_.contains(cloud))
            cloud->deleteLater();
    // Both pointers are QPointers: they become null on deletion, so a repeated call does no harm.
    delete infoCloud_;
    delete topInnerShadow_;
}

void C9MainView::placeDecorations()
{
    if (infoCloud_)
        infoCloud_->move(width() - kInfoRight - infoCloud_->width(), kInfoTop);
    if (topInnerShadow_)
        topInnerShadow_->setGeometry(0, 0, width(), topInnerShadow_->height());
}

void C9MainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDecorations();
}

void C9MainView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.314f, 0.624f, 0.847f));
    gradient.setColorAt(1, QColor::fromRgbF(0.529f, 0.773f, 0.945f));
    p.fillRect(rect(), gradient);
}
