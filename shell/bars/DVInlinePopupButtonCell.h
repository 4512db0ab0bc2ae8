#pragma once
// A pop-up button drawn only as its two end caps ("InlineMenuLeftCap", "InlineMenuRightCap");
// it chooses and reports like any pop-up button.

#include <QComboBox>

class DVInlinePopupButtonCell : public QComboBox {
    Q_OBJECT
public:
    explicit DVInlinePopupButtonCell(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
