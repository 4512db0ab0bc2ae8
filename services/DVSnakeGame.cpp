/*
 * Builds the tab around the Snake board and paints its backdrop. The constructor and each resize
 * run place(), which positions the board and the slider; paintEvent reads the board's geometry
 * back, so the shadow and the title follow wherever place() put it. A slider change reaches the
 * board as a delay in seconds, and the stepping itself is left to the board.
 */
#include "services/DVSnakeGame.h"

#include "panels/DVOverviewStyle.h"
#include "services/DVSnakeGameView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/animation/Effects.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSlider>
#include <cmath>

namespace {

constexpr int kBoardWidth = 200;
constexpr int kBoardHeight = 300;
constexpr int kSliderWidth = 128;
constexpr int kSliderHeight = 21;
constexpr int kShadowBlur = 8;
constexpr int kShadowDrop = 3;  // downwards on screen

// The board's shadow: its rectangle in black at 0.6, softened, with room for the blur.
QImage boardShadow()
{
    // Two blur widths of margin on each side: 200 + 4 × 8 gives an image of 232 by 332, with the
    // board's rectangle starting at (16, 16).
    QImage image(kBoardWidth + 4 * kShadowBlur, kBoardHeight + 4 * kShadowBlur, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(2 * kShadowBlur, 2 * kShadowBlur, kBoardWidth, kBoardHeight), QColor::fromRgbF(0, 0, 0, 0.6f));
    p.end();
    return Effects::blurAmount(image, kShadowBlur / 2.0f, false);
}

}  // namespace

DVSnakeGame::DVSnakeGame(const QRect& frame, QWidget* parent)
    : DVIdentifiedView(parent)
{
    setObjectName(QStringLiteral("SnakeGame"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // An empty frame gives no size to lay out in, so 800 × 600 stands in for it.
    resize(frame.isEmpty() ? QSize(800, 600) : frame.size());

    sgv_ = new DVSnakeGameView(QRect(0, 0, kBoardWidth, kBoardHeight), this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("SnakeSpeed"));
    slider_->setRange(2, 50);
    slider_->setValue(25);
    slider_->setTracking(true);
    connect(slider_, &QSlider::valueChanged, this, &DVSnakeGame::sliderMoved);
    // A hidden widget gets its resize event only when it is shown, so the first layout is done by
    // hand.
    place();

    setController(this);
    setIdentifier(DVTabType::SnakeGame);
}

DVSnakeGame::~DVSnakeGame() = default;

void DVSnakeGame::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVSnakeGame"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVSnakeGame(r.frame);
    });
}

void DVSnakeGame::sliderMoved(int value)
{
    if (sgv_)
        sgv_->setMovementSpeed(float(value) / 100.0f);
}

void DVSnakeGame::place()
{
    // The board stays centred; the slider stays centred on the bottom edge.
    const double w = width(), h = height();
    // In an 800 × 600 view the board goes to (300, 150) and the slider to (336, 578), one pixel
    // clear of the bottom edge.
    if (sgv_)
        sgv_->setGeometry(int(std::lround(w / 2 - kBoardWidth / 2.0)), int(std::lround(h / 2 - kBoardHeight / 2.0)),
                          kBoardWidth, kBoardHeight);
    if (slider_)
        slider_->setGeometry(int(std::lround(w / 2 - kSliderWidth / 2.0)), height() - 22, kSliderWidth, kSliderHeight);
}

void DVSnakeGame::resizeEvent(QResizeEvent* event)
{
    DVIdentifiedView::resizeEvent(event);
    place();
}

void DVSnakeGame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DVOverviewStyle::fillGradient(p, rect(), QColor::fromRgbF(0.545f, 0.573f, 0.604f),
                                  QColor::fromRgbF(0.341f, 0.361f, 0.392f), 90, true);
    if (!sgv_)
        return;
    const QRect board = sgv_->geometry();
    // The board's size is fixed, so one blurred image serves all later paints.
    if (shadow_.isNull())
        shadow_ = boardShadow();
    // Takes back the image's margin and adds the drop: for a board at (300, 150) the image is
    // drawn at (284, 137).
    p.drawImage(board.topLeft() + QPoint(-2 * kShadowBlur, -2 * kShadowBlur + kShadowDrop), shadow_);

    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    const QString title = QStringLiteral("Snake");
    const QSizeF size(metrics.horizontalAdvance(title), metrics.height());
    const QRectF at(width() / 2.0 - size.width() / 2, board.y() / 2.0 - size.height() / 2, size.width(), size.height());
    p.drawText(at, Qt::AlignCenter, title);
}
