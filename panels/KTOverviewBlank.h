#pragma once
// A plain panel in the Overview style: "Perforated" a flat blue-grey, "Dark" grey 0.165 framed
// with 0.424, "Light" grey 0.91 framed with 0.576; any other style draws nothing.

#include <QWidget>

class KTOverviewBlank : public QWidget {
    Q_OBJECT
public:
    explicit KTOverviewBlank(QWidget* parent = nullptr);

    // Draws the panel of the current style into rect (shared with the list frame).
    static void drawPanel(QPainter& painter, const QRectF& rect, const QString& style);

protected:
    void paintEvent(QPaintEvent* event) override;
};
