#pragma once
// The board of the Snake game: 20 × 30 squares of 10 × 10 points, x from 0 to 19 left to right
// and y from 0 to 29 bottom to top (the board counts upwards; drawing turns it into Qt's
// top-down geometry). The board runs the game: the snake (head first) moves one square every
// movementSpeed seconds in the current direction, grows by one on eating an apple, and the game
// ends when the head leaves the board or runs into the snake. A key or a click on a board with
// no game running starts one; the arrow keys steer.
//
// The board draws from its own random sequence, seeded with a fixed value when the board is
// made, so that the first game on a new board always starts the same way; nothing else in the
// program draws from it, and the program's own random state is left alone.

#include <QList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <random>

// One square of the board.
struct SGVec2 {
    int x = 0;
    int y = 0;
    friend bool operator==(const SGVec2&, const SGVec2&) = default;
};

inline SGVec2 SGMakeVec2(int x, int y) { return SGVec2{x, y}; }

// An integer from a to b inclusive, drawn from the generator.
int SGRandomIntBetween(int a, int b, std::mt19937& random);

class DVSnakeGameView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 20;
    static constexpr int kRows = 30;
    static constexpr int kSquare = 10;
    static constexpr std::uint32_t kSeed = 0;

    explicit DVSnakeGameView(const QRect& frame = QRect(0, 0, 200, 300), QWidget* parent = nullptr);
    ~DVSnakeGameView() override;

    void startGame();
    void move();
    void endGame();
    bool isRunning() const { return !endGame_; }

    void spawnRandomSnake();
    void spawnRandomApple();
    bool squareIsSnake(SGVec2 square) const { return snakePoints_.contains(square); }
    bool squareIsApple(SGVec2 square) const { return applePoints_.contains(square); }

    float movementSpeed() const { return movementSpeed_; }
    void setMovementSpeed(float seconds);

    // The current direction as an arrow key (Qt::Key_Up, Key_Down, Key_Left, Key_Right).
    int directionKey() const { return directionKey_; }
    int score() const { return score_; }
    const QList<SGVec2>& snakePoints() const { return snakePoints_; }
    const QList<SGVec2>& applePoints() const { return applePoints_; }
    // The delay before the next step, while one is due.
    const QTimer& stepTimer() const { return stepTimer_; }

    // For tests: a board set up square by square.
    void setSnakePoints(const QList<SGVec2>& points) { snakePoints_ = points; }
    void setApplePoints(const QList<SGVec2>& points) { applePoints_ = points; }
    void setDirectionKey(int key) { directionKey_ = key; }

    // The board rectangle (Qt geometry, in this view) that the square covers.
    QRect rectOfSquare(SGVec2 square) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static bool onBoard(SGVec2 square);

    int directionKey_ = Qt::Key_Up;
    QList<SGVec2> snakePoints_;
    QList<SGVec2> applePoints_;
    int score_ = 0;
    float movementSpeed_ = 0.5f;
    bool endGame_ = true;
    std::mt19937 random_{kSeed};
    // The next step; it goes with the board, so a step never outlives it.
    QTimer stepTimer_;
};
