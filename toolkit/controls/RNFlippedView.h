#pragma once
// An empty container whose coordinates grow downwards (as every widget's do); it draws nothing.

#include <QWidget>

class RNFlippedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool isFlipped() const { return true; }
};
