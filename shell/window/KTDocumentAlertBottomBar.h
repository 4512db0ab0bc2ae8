#pragma once
// The button bar of the document alert sheet: the button titles laid out from the right (main,
// secondary, cancel), each with a separator on its left. A click on a title chooses that
// button.

#include <QFont>
#include <QRectF>
#include <QWidget>

class KTDocumentAlertSheet;

class KTDocumentAlertBottomBar : public QWidget {
    Q_OBJECT
public:
    explicit KTDocumentAlertBottomBar(QWidget* parent = nullptr);

    QFont attributesBold(bool bold) const;
    QColor attributesShadow(bool shadow) const;
    // The area of a button (0 main, 1 secondary, 2 cancel) as the drawing lays it out: from the
    // separator on its left to the previous button; empty for an absent button.
    QRectF rectOfButton(int index) const;
    int clickedIndex() const { return clickedIndex_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    KTDocumentAlertSheet* controller() const;
    int buttonAt(const QPointF& point) const;

    int clickedIndex_ = -1;
};
