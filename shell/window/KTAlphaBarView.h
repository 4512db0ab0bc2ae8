#pragma once
// The strip laid across the top of a document window: the image "Bar3" tiled across.

#include <QWidget>

class KTAlphaBarView : public QWidget {
    Q_OBJECT
public:
    explicit KTAlphaBarView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
