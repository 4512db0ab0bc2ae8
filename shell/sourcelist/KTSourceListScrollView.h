#pragma once
// A plain view painted grey, darker while its window is the active one.

#include <QWidget>

class KTSourceListScrollView : public QWidget {
    Q_OBJECT
public:
    explicit KTSourceListScrollView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
