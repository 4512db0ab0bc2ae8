#pragma once
// The sky of the help view: a blue gradient with a shadow band along its top edge, an info
// bubble near its top right corner and four clouds drifting from left to right behind the
// bubble. Each cloud that reaches the right edge is replaced by a new one entering from the
// left, so the sky always holds four while it runs. The drifting is done by one position
// animation per cloud; nothing runs per frame in the view itself.
//
// The sky draws its random numbers from a generator of its own (never the process's), seeded
// when the sky is made with the whole seconds since 2001-01-01 00:00 GMT.

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <random>

class C9Cloud;

class C9MainView : public QWidget {
    Q_OBJECT
public:
    explicit C9MainView(QWidget* parent = nullptr);
    ~C9MainView() override;

    // Builds the sky afresh: the info bubble, the top shadow and four clouds placed side by
    // side from the left edge. A sky already built is stopped and taken down first.
    void gotWindow();
    // Stops every cloud (no new ones are made) and empties the sky's list of clouds.
    void removeAll();
    // Replaces a cloud that finished its drift (or adds one, given none) with a new cloud that
    // enters from the left edge.
    void spawnNewCloud(C9Cloud* old);

    const QList<C9Cloud*>& clouds() const { return clouds_; }
    QLabel* infoCloud() const { return infoCloud_; }
    QLabel* topInnerShadow() const { return topInnerShadow_; }

    // The next random value, 0 to 2^31 - 1.
    std::uint32_t random();
    // From a to b, b included: value / 2^31 * (b - a) + a in single precision.
    static float randomFloatBetween(std::uint32_t value, float a, float b);
    // From a to b for a <= b; see the source for b < a.
    static int randomIntBetween(std::uint32_t value, int a, int b);
    float C9RandomFloatBetween(float a, float b) { return randomFloatBetween(random(), a, b); }
    int C9RandomIntBetween(int a, int b) { return randomIntBetween(random(), a, b); }

    // Tests: every sky draws its values from this source (empty: its own generator).
    static void setRandomSourceForTesting(std::function<std::uint32_t()> source);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    C9Cloud* makeCloud();
    void placeDecorations();
    void clearDecorations();

    QList<C9Cloud*> clouds_;
    QPointer<QLabel> infoCloud_;
    QPointer<QLabel> topInnerShadow_;
    std::mt19937 generator_;
};
