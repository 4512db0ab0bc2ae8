#pragma once
// The completion list: one 19-point row per candidate on a rounded white ground (the corner at
// the caret square), the typed part of each name in the regular face and the rest in bold, the
// selected row on a blue gradient. A click or a drag selects a row; the mouse never inserts.

#include <QPainterPath>
#include <QWidget>

class KTCodeSenseController;

class KTCodeSenseView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 19;
    static constexpr int margin = 2;

    explicit KTCodeSenseView(KTCodeSenseController* controller, QWidget* parent = nullptr);

    KTCodeSenseController* controller() const { return controller_; }
    // Sizes and places the window for the current candidates, its top-left corner at the
    // bottom-left of the caret's character (caretRect in global coordinates).
    void sizeWindowToFit(const QRect& caretRect);
    // A rounded rectangle whose top-left corner is square.
    static QPainterPath almostRoundedBezierPathInRect(const QRectF& rect, qreal radius);
    static QFont rowFont(bool bold);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    KTCodeSenseController* controller_ = nullptr;
};
