#pragma once
// The older template window itself: a borderless, see-through tool window that floats over its
// document window (its parent), whatever frame it was asked for. Escape closes it.

#include <QWidget>

class DVTemplateWindow : public QWidget {
    Q_OBJECT
public:
    explicit DVTemplateWindow(const QRect& contentRect, QWidget* parent = nullptr);

    // Places the window at the middle of the other window, at once.
    void centreOver(const QWidget* other);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
