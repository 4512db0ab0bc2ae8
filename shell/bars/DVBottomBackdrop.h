#pragma once
// The backdrop of the button bar under the source list.

#include <QWidget>

class DVBottomBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit DVBottomBackdrop(QWidget* parent = nullptr);
    bool isFlipped() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
