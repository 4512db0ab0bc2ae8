#pragma once
// The application's style with the selection of item views drawn by AllBlue::highlightRow:
// selected rows and cells get the tinted gradient, and the texts of selected items are white
// while their window is active. Item views draw no focus frame around their current cell.

#include <QProxyStyle>

class AllBlueStyle : public QProxyStyle {
    Q_OBJECT
public:
    AllBlueStyle();
    explicit AllBlueStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // Selected rows of trees are highlighted across their whole width, branch area included.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};
