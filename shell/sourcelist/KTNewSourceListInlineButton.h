#pragma once
// A push button drawn as the source list's inline new-object pill, for interface layouts.

#include <QAbstractButton>

class KTNewSourceListInlineButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KTNewSourceListInlineButton(QWidget* parent = nullptr);
    bool isOpaque() const { return false; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
