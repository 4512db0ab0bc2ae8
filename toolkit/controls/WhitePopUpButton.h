#pragma once
// The white pill-shaped pop-up button: the selected item's title and the "PopupArrows" image on
// the white pill. widthOfFit() is the width that fits the selected title.

#include <QComboBox>

class WhitePopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit WhitePopUpButton(QWidget* parent = nullptr);
    WhitePopUpButton(const QRect& frame, QWidget* parent = nullptr);

    qreal widthOfFit() const;
    // Selects the item with this title (nothing changes when there is none).
    void setStringValue(const QString& title);
    // The title of the selected item.
    QString title() const { return currentText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
