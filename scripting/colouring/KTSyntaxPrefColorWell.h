#pragma once
// The colour wells of the colour-category table: the colour painted over a light grey square
// whose upper-left triangle is a shade darker (so that transparency shows), with fine dark
// lines along the top and the sides. A click opens the shared colour panel as any well does.

#include "toolkit/controls/KTColorWell.h"

class KTSyntaxPrefColorWell : public KTColorWell {
    Q_OBJECT
public:
    explicit KTSyntaxPrefColorWell(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(37, 20); }
    // 1: a foreground well; anything else: a background well.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_ = 0;
};
