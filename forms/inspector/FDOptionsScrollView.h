#pragma once
// The scroll view around the form designer's inspector: light grey with a darker 1-point line at
// its left edge.

#include <QScrollArea>

class FDOptionsScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit FDOptionsScrollView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
