#pragma once
// The Snake tab: the game board centred on a shaded background under the title "Snake", with
// a speed slider centred at the bottom. The view is its own tab controller.

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QImage>

class DVSnakeGameView;
class QSlider;

class DVSnakeGame : public DVIdentifiedView, public DVTabController {
    Q_OBJECT
public:
    // frame: the bounds of the tab view the game opens in.
    explicit DVSnakeGame(const QRect& frame, QWidget* parent = nullptr);
    ~DVSnakeGame() override;

    DVIdentifiedView* view() override { return this; }
    DVSnakeGameView* board() const { return sgv_; }
    QSlider* slider() const { return slider_; }

    // The slider's value v (2 to 50) sets the delay between steps to v / 100 seconds.
    void sliderMoved(int value);

    // Lets the document's tabs open the game.
    static void registerWithTabs();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    DVSnakeGameView* sgv_ = nullptr;  // children of this view
    QSlider* slider_ = nullptr;
    QImage shadow_;
};
