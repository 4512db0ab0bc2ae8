/*
 * Runs and draws the Snake board. startGame() lays out snake and apples and takes the first step;
 * after that each move() arms a single-shot timer for the next one until endGame_ is set. During a
 * game the arrow keys only change directionKey_, which the next step reads. The flag starts out
 * true, so a new board waits for a key or a click.
 */
#include "services/DVSnakeGameView.h"

#include "panels/DVOverviewStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

// Scales one 32-bit draw to the count of values and cuts off the fraction: for 0 to 19 the count
// is 20, and a draw of 2147483648 (half the range) gives 10. With a above b the count is negative
// and the result runs downwards from a. The difference b - a must fit in an int.
int SGRandomIntBetween(int a, int b, std::mt19937& random)
{
    int n = b - a;
    n = n >= 0 ? n + 1 : n - 1;
    const double r = double(random()) / 4294967296.0 * n;
    const int c = int(std::trunc(r));
    return c == n ? a : a + c;
}

DVSnakeGameView::DVSnakeGameView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SnakeGameView"));
    setGeometry(frame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &DVSnakeGameView::move);
}

DVSnakeGameView::~DVSnakeGameView() = default;

bool DVSnakeGameView::onBoard(SGVec2 square)
{
    return square.x >= 0 && square.x < kColumns && square.y >= 0 && square.y < kRows;
}

// On a board 300 high, square (0, 0) covers pixel rows 290 to 299 and square (0, 29) rows 0 to 9.
QRect DVSnakeGameView::rectOfSquare(SGVec2 square) const
{
    // Square rows count upwards from the board's bottom edge.
    return QRect(kSquare * square.x, height() - kSquare * (square.y + 1), kSquare, kSquare);
}

// Takes effect when the timer is next armed; a step already waiting keeps its old delay.
void DVSnakeGameView::setMovementSpeed(float seconds)
{
    movementSpeed_ = seconds;
}

void DVSnakeGameView::spawnRandomSnake()
{
    const int x = SGRandomIntBetween(0, kColumns - 1, random_);
    // Starts at 1 so that the second segment, one row below the head, is still on the board.
    const int y = SGRandomIntBetween(1, kRows - 1, random_);
    snakePoints_ = {SGMakeVec2(x, y), SGMakeVec2(x, y - 1)};
}

void DVSnakeGameView::spawnRandomApple()
{
    // Without a free square the random search below would never end.
    bool anyFree = false;
    for (int x = 0; x < kColumns && !anyFree; ++x)
        for (int y = 0; y < kRows && !anyFree; ++y)
            anyFree = !squareIsSnake(SGMakeVec2(x, y)) && !squareIsApple(SGMakeVec2(x, y));
    if (!anyFree)
        return;
    for (;;) {
        const SGVec2 square =
            SGMakeVec2(SGRandomIntBetween(0, kColumns - 1, random_), SGRandomIntBetween(0, kRows - 1, random_));
        if (!squareIsSnake(square) && !squareIsApple(square)) {
            applePoints_.append(square);
            return;
        }
    }
}

void DVSnakeGameView::startGame()
{
    snakePoints_.clear();
    applePoints_.clear();
    // The snake comes first because apples avoid its squares, and endGame_ must be false before
    // move(), which arms the timer only while a game runs.
    spawnRandomSnake();
    spawnRandomApple();
    spawnRandomApple();
    score_ = 0;
    endGame_ = false;
    move();
}

void DVSnakeGameView::endGame()
{
    endGame_ = true;
    stepTimer_.stop();
}

void DVSnakeGameView::move()
{
    if (snakePoints_.isEmpty())
        return;
    const SGVec2 tail = snakePoints_.last();
    const SGVec2 head = snakePoints_.first();
    SGVec2 next = head;
    switch (directionKey_) {
    case Qt::Key_Up:
        ++next.y;
        break;
    case Qt::Key_Down:
        --next.y;
        break;
    case Qt::Key_Left:
        --next.x;
        break;
    case Qt::Key_Right:
        ++next.x;
        break;
    default:
        break;
    }
    if (!onBoard(next))
        endGame();
    else
        snakePoints_.removeLast();
    // The square the tail has just left is free again.
    if (squareIsSnake(next))
        endGame();
    snakePoints_.prepend(next);

    if (squareIsApple(next)) {
        applePoints_.removeAll(next);
        ++score_;
        // Putting the old tail back makes the snake longer: (5,5),(5,4) moving up onto an apple
        // becomes (5,6),(5,5),(5,4).
        snakePoints_.append(tail);
        spawnRandomApple();
    }
    if (SGRandomIntBetween(0, 45, random_) == 0)
        spawnRandomApple();
    update();
    // Rounded because a float such as 0.29 lies just under its decimal value and would be cut to
    // 289 ms.
    if (!endGame_)
        stepTimer_.start(int(std::lround(double(movementSpeed_) * 1000.0)));
}

void DVSnakeGameView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DVOverviewStyle::fillGradient(p, rect(), QColor::fromRgbF(0.1f, 0.1f, 0.1f), Qt::black, 270);
    for (const SGVec2& apple : applePoints_)
        DVOverviewStyle::fillGradient(p, rectOfSquare(apple), Qt::red, QColor::fromRgbF(0.5f, 0, 0), 270);
    for (const SGVec2& segment : snakePoints_)
        p.fillRect(rectOfSquare(segment), Qt::green);
    if (endGame_)
        p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.5f));
}

void DVSnakeGameView::keyPressEvent(QKeyEvent* event)
{
    // The key that starts a game does not steer as well.
    if (endGame_) {
        startGame();
        return;
    }
    const int key = event->key();
    const int current = directionKey_;
    if ((key == Qt::Key_Up && current != Qt::Key_Down) || (key == Qt::Key_Down && current != Qt::Key_Up)
        || (key == Qt::Key_Left && current != Qt::Key_Right) || (key == Qt::Key_Right && current != Qt::Key_Left))
        directionKey_ = key;
    else if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
        event->ignore();
}

void DVSnakeGameView::mouseReleaseEvent(QMouseEvent*)
{
    if (endGame_)
        startGame();
}
