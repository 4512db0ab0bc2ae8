// The Snake game: its steps (moving, growing on an apple, ending at the edge or on the snake,
// the square the tail leaves being free), steering with the arrow keys, starting, placing
// apples, the speed slider, and the tab's layout around the board.

#include "services/DVSnakeGame.h"
#include "services/DVSnakeGameView.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <cstdlib>
#include <gtest/gtest.h>

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

using Squares = QList<SGVec2>;

std::string text(const Squares& squares)
{
    std::string s;
    for (const SGVec2& q : squares)
        s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    return s;
}

void press(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w)
{
    const QPointF at(5, 5);
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

// A board with a running game of the given snake, no apples unless given, heading one way.
void setUp(DVSnakeGameView& board, const Squares& snake, int direction, const Squares& apples = {})
{
    board.startGame();
    board.setSnakePoints(snake);
    board.setApplePoints(apples);
    board.setDirectionKey(direction);
}

}  // namespace

TEST(SnakeGame, AStepMovesTheHeadAndEndsTheGameAtTheEdgeOrOnTheSnake)
{
    struct Case {
        const char* name;
        Squares snake;
        int direction;
        Squares after;
        bool running;
    };
    const Case cases[] = {
        {"up", {{5, 5}, {5, 4}}, Qt::Key_Up, {{5, 6}, {5, 5}}, true},
        {"down", {{5, 5}, {5, 6}}, Qt::Key_Down, {{5, 4}, {5, 5}}, true},
        {"left", {{5, 5}, {6, 5}}, Qt::Key_Left, {{4, 5}, {5, 5}}, true},
        {"right", {{5, 5}, {4, 5}}, Qt::Key_Right, {{6, 5}, {5, 5}}, true},
        // Off the board the game ends and the tail stays.
        {"top edge", {{3, 29}, {3, 28}}, Qt::Key_Up, {{3, 30}, {3, 29}, {3, 28}}, false},
        {"bottom edge", {{3, 0}, {3, 1}}, Qt::Key_Down, {{3, -1}, {3, 0}, {3, 1}}, false},
        {"left edge", {{0, 7}, {1, 7}}, Qt::Key_Left, {{-1, 7}, {0, 7}, {1, 7}}, false},
        {"right edge", {{19, 7}, {18, 7}}, Qt::Key_Right, {{20, 7}, {19, 7}, {18, 7}}, false},
        // Into its own body ends the game; into the square the tail leaves in this step does not.
        {"own body", {{5, 5}, {6, 5}, {6, 6}, {5, 6}, {4, 6}}, Qt::Key_Up, {{5, 6}, {5, 5}, {6, 5}, {6, 6}, {5, 6}}, false},
        {"tail's square", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, Qt::Key_Up, {{5, 6}, {5, 5}, {6, 5}, {6, 6}}, true},
    };
    for (const Case& c : cases) {
        DVSnakeGameView board;
        setUp(board, c.snake, c.direction);
        board.move();
        EXPECT_EQ(text(board.snakePoints()), text(c.after)) << c.name;
        EXPECT_EQ(board.isRunning(), c.running) << c.name;
        // The next step is due after the delay only while the game runs.
        EXPECT_EQ(board.stepTimer().isActive(), c.running) << c.name;
        EXPECT_EQ(board.score(), 0) << c.name;
    }
}

TEST(SnakeGame, EatingAnAppleGrowsTheSnakeAndPlacesANewApple)
{
    DVSnakeGameView board;
    setUp(board, {{5, 5}, {5, 4}}, Qt::Key_Up, {{5, 6}, {0, 0}});
    board.move();
    EXPECT_EQ(text(board.snakePoints()), text({{5, 6}, {5, 5}, {5, 4}}));
    EXPECT_EQ(board.score(), 1);
    EXPECT_FALSE(board.squareIsApple(SGMakeVec2(5, 6)));
    EXPECT_TRUE(board.squareIsApple(SGMakeVec2(0, 0)));
    ASSERT_GE(board.applePoints().size(), 2);  // the eaten one replaced, maybe one extra
    for (const SGVec2& apple : board.applePoints())
        EXPECT_FALSE(board.squareIsSnake(apple)) << apple.x << "," << apple.y;

    // The next step moves the longer snake whole.
    board.setApplePoints({});
    board.move();
    EXPECT_EQ(text(board.snakePoints()), text({{5, 7}, {5, 6}, {5, 5}}));
    EXPECT_TRUE(board.isRunning());
}

TEST(SnakeGame, AnExtraAppleComesAboutOnceInFortySixSteps)
{
    DVSnakeGameView board;
    // A short snake circling a 2 × 2 block never meets itself.
    setUp(board, {{10, 10}, {10, 9}}, Qt::Key_Up);
    const int turns[] = {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up};
    int extras = 0;
    const int steps = 4600;
    for (int i = 0; i < steps; ++i) {
        press(&board, turns[i % 4]);
        board.setApplePoints({});
        board.move();
        ASSERT_TRUE(board.isRunning()) << "step " << i;
        extras += int(board.applePoints().size());
    }
    EXPECT_GT(extras, 60);
    EXPECT_LT(extras, 140);
}

TEST(SnakeGame, ArrowKeysTurnExceptStraightBackAndEachIsComparedWithTheLastKey)
{
    struct Case {
        const char* name;
        int from;
        QList<int> keys;
        int direction;
    };
    const Case cases[] = {
        {"up to down refused", Qt::Key_Up, {Qt::Key_Down}, Qt::Key_Up},
        {"down to up refused", Qt::Key_Down, {Qt::Key_Up}, Qt::Key_Down},
        {"left to right refused", Qt::Key_Left, {Qt::Key_Right}, Qt::Key_Left},
        {"right to left refused", Qt::Key_Right, {Qt::Key_Left}, Qt::Key_Right},
        {"up to left", Qt::Key_Up, {Qt::Key_Left}, Qt::Key_Left},
        {"up to left to down before a step", Qt::Key_Up, {Qt::Key_Left, Qt::Key_Down}, Qt::Key_Down},
        {"other keys ignored", Qt::Key_Left, {Qt::Key_A, Qt::Key_Space}, Qt::Key_Left},
    };
    for (const Case& c : cases) {
        DVSnakeGameView board;
        setUp(board, {{5, 5}, {5, 4}}, c.from);
        for (int key : c.keys)
            press(&board, key);
        EXPECT_EQ(board.directionKey(), c.direction) << c.name;
        EXPECT_EQ(text(board.snakePoints()), text({{5, 5}, {5, 4}})) << c.name << ": a key takes no step";
    }
}

TEST(SnakeGame, AKeyOrAClickStartsAGameOnlyWhenNoneRuns)
{
    for (bool byKey : {true, false}) {
        DVSnakeGameView board;
        EXPECT_FALSE(board.isRunning());
        EXPECT_EQ(board.directionKey(), int(Qt::Key_Up));
        EXPECT_FLOAT_EQ(board.movementSpeed(), 0.5f);
        EXPECT_TRUE(board.snakePoints().isEmpty());

        // A key does not steer a board with no game: the game starts and takes its first step.
        if (byKey)
            press(&board, Qt::Key_Left);
        else
            click(&board);
        ASSERT_FALSE(board.snakePoints().isEmpty());
        EXPECT_EQ(board.directionKey(), int(Qt::Key_Up));
        const SGVec2 head = board.snakePoints().first();
        const SGVec2 second = board.snakePoints().at(1);
        EXPECT_EQ(head.x, second.x);
        EXPECT_EQ(head.y, second.y + 1);
        EXPECT_GE(board.applePoints().size(), 2);
        EXPECT_EQ(board.isRunning(), head.y < DVSnakeGameView::kRows);

        // While it runs, a click changes nothing.
        const Squares snake = board.snakePoints();
        click(&board);
        EXPECT_EQ(text(board.snakePoints()), text(snake));
    }

    // A new game keeps the direction of the last one.
    DVSnakeGameView board;
    setUp(board, {{1, 5}, {2, 5}}, Qt::Key_Left, {{0, 5}});
    board.move();
    board.move();
    ASSERT_FALSE(board.isRunning());
    ASSERT_EQ(board.score(), 1);
    board.startGame();
    EXPECT_EQ(board.directionKey(), int(Qt::Key_Left));
    // The score starts again from nothing (the first step may already eat an apple).
    EXPECT_EQ(board.score(), board.snakePoints().size() - 2);
}

TEST(SnakeGame, TheBoardLeavesTheProgramsRandomSequenceAlone)
{
    srandom(1234);
    const long expected = random();
    srandom(1234);
    DVSnakeGameView board;
    board.startGame();
    EXPECT_EQ(random(), expected);
}

TEST(SnakeGame, AnAppleGoesOnlyOnAFreeSquare)
{
    Squares all;
    for (int x = 0; x < DVSnakeGameView::kColumns; ++x)
        for (int y = 0; y < DVSnakeGameView::kRows; ++y)
            all.append(SGMakeVec2(x, y));
    const SGVec2 free = SGMakeVec2(13, 21);
    DVSnakeGameView board;
    board.setSnakePoints(all.mid(0, 300));
    Squares apples = all.mid(300);
    apples.removeAll(free);
    board.setApplePoints(apples);
    board.spawnRandomApple();
    EXPECT_EQ(board.applePoints().size(), 300);
    EXPECT_TRUE(board.squareIsApple(free));
    // A full board gets no apple.
    board.spawnRandomApple();
    EXPECT_EQ(board.applePoints().size(), 300);
}

TEST(SnakeGame, RandomIntegersStayWithinTheirBounds)
{
    struct Case {
        int a, b;
    };
    std::mt19937 random(7);
    for (const Case c : {Case{0, 45}, Case{0, 19}, Case{1, 29}, Case{4, 4}}) {
        int low = c.b, high = c.a;
        for (int i = 0; i < 5000; ++i) {
            const int n = SGRandomIntBetween(c.a, c.b, random);
            low = std::min(low, n);
            high = std::max(high, n);
        }
        EXPECT_EQ(low, c.a) << c.a << ".." << c.b;
        EXPECT_EQ(high, c.b) << c.a << ".." << c.b;
    }
}

TEST(SnakeGame, SquaresCountUpwardsFromTheBoardsBottomLeft)
{
    DVSnakeGameView board;
    setUp(board, {{0, 0}, {19, 29}}, Qt::Key_Up, {{0, 29}});
    QImage image(board.size(), QImage::Format_ARGB32);
    board.render(&image);
    EXPECT_EQ(image.pixelColor(5, 295), QColor(Qt::green));  // (0, 0): bottom left
    EXPECT_EQ(image.pixelColor(195, 5), QColor(Qt::green));  // (19, 29): top right
    EXPECT_GT(image.pixelColor(5, 2).red(), 200);  // the apple (0, 29): top left
    EXPECT_EQ(image.pixelColor(5, 2).green(), 0);
    EXPECT_LT(image.pixelColor(100, 150).lightness(), 40);  // the dark board

    // With no game running, a dark cover lies over everything.
    board.endGame();
    board.render(&image);
    EXPECT_NEAR(image.pixelColor(5, 295).green(), 128, 2);
    EXPECT_EQ(image.pixelColor(5, 295).red(), 0);
}

TEST(SnakeGame, TheTabCentresTheBoardAndTheSliderSetsTheDelay)
{
    struct Case {
        QSize size;
        QRect board, slider;
    };
    const Case cases[] = {
        {{800, 600}, {300, 150, 200, 300}, {336, 578, 128, 21}},
        {{801, 601}, {301, 151, 200, 300}, {337, 579, 128, 21}},
    };
    for (const Case& c : cases) {
        DVSnakeGame game(QRect(QPoint(0, 0), c.size));
        game.show();
        EXPECT_EQ(game.identifier(), QStringLiteral("SnakeGame"));
        EXPECT_EQ(game.controller(), &game);
        EXPECT_EQ(game.view(), &game);
        EXPECT_EQ(game.board()->geometry(), c.board);
        EXPECT_EQ(game.slider()->geometry(), c.slider);
        // Both stay centred, the slider on the bottom edge, when the tab changes size.
        game.resize(c.size + QSize(200, 100));
        EXPECT_EQ(game.board()->geometry(), c.board.translated(100, 50));
        EXPECT_EQ(game.slider()->geometry(), c.slider.translated(100, 100));
    }

    DVSnakeGame game(QRect(0, 0, 800, 600));
    QSlider* slider = game.slider();
    EXPECT_EQ(slider->minimum(), 2);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_EQ(slider->value(), 25);
    EXPECT_FLOAT_EQ(game.board()->movementSpeed(), 0.5f);  // until the slider moves
    for (const auto& [value, delay] : {std::pair{2, 0.02f}, std::pair{50, 0.5f}, std::pair{10, 0.1f}}) {
        slider->setValue(value);
        EXPECT_FLOAT_EQ(game.board()->movementSpeed(), delay) << value;
    }
    // The next step waits the new delay.
    game.board()->startGame();
    game.board()->setSnakePoints({{5, 5}, {5, 4}});
    game.board()->move();
    EXPECT_EQ(game.board()->stepTimer().interval(), 100);
}
