#pragma once
// A view that draws nothing (a placeholder the master login's layout may hold).

#include <QWidget>

class DVSecureTextField : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {}
};
