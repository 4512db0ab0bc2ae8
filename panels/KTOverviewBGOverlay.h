#pragma once
// A see-through layer over the Overview's background. In the perforated style it shades the
// texture, clear at the top to black (alpha 0.425) at the bottom; the other styles draw nothing.
// While it has the keyboard it listens for two typed words: "snake" opens the Snake game of
// the window's document, "tangerine" shows the application's hidden About box.

#include <QString>
#include <QWidget>
#include <functional>

class KTOverviewBGOverlay : public QWidget {
    Q_OBJECT
public:
    explicit KTOverviewBGOverlay(QWidget* parent = nullptr);

    // The letters typed so far.
    QString typedBuffer() const { return tBuffer_; }

    // What the two words do; tests replace them. By default "snake" asks the document of the
    // overlay's window for its Snake tab and "tangerine" the application controller for its
    // hidden About box.
    static void setWordHandlers(std::function<void(QWidget* overlay)> snake, std::function<void()> tangerine);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString tBuffer_;
};
