#pragma once
// A thin vertical line placed by layouts between groups of controls: one pixel of grey 0.549
// through its middle.

#include <QFrame>

class DVVerticalLineView : public QFrame {
    Q_OBJECT
public:
    explicit DVVerticalLineView(QWidget* parent = nullptr);
    DVVerticalLineView(const QRect& frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
