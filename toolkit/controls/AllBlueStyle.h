#pragma once
// The application's style with the selection of item views drawn by AllBlue::highlightRow:
// selected rows and cells get the tinted gradient, and the texts of selected items are white
// while their window is active.

#include <QProxyStyle>

class AllBlueStyle : public QProxyStyle {
    Q_OBJECT
public:
    AllBlueStyle();
    explicit AllBlueStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};
