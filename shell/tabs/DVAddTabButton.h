#pragma once
// A plain gradient button that sends triggered(this) when a click is released inside it; it
// shows no press.

#include <QWidget>

class DVAddTabButton : public QWidget {
    Q_OBJECT
public:
    explicit DVAddTabButton(QWidget* parent = nullptr);

signals:
    void triggered(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
