#pragma once
// A thin horizontal line placed by layouts between groups of controls: one pixel of grey 0.549
// through its middle.

#include <QFrame>

class DVLineView : public QFrame {
    Q_OBJECT
public:
    explicit DVLineView(QWidget* parent = nullptr);
    DVLineView(const QRect& frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
