#pragma once
// The first page of the info popover: a white speech bubble whose arrow, on its left edge,
// points at the source-list row. The header shows the kind's icon and the object's name; below
// it stands one row per entry of the controller's action menu (separators included) and, at the
// bottom, the footer "Show Information". The row under the pointer is highlighted in blue; a
// click makes the chosen row blink twice and then performs its entry through the controller (the
// footer switches to the inspector page).
//
// Coordinates are Qt's (y grows downward from the top edge). While the popover grows open the
// page is drawn scaled to the window's size.

#include "panels/info/KTInfoController.h"
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAction;

extern const double KTInfoView_ArrowWidth;      // 10
extern const double KTInfoView_HeaderHeight;    // 44
extern const double KTInfoView_ShowInfoHeight;  // 30

class KTInfoView : public QWidget {
    Q_OBJECT
public:
    explicit KTInfoView(QWidget* parent = nullptr);

    KTInfoController* controller() const { return controller_; }
    void setController(KTInfoController* controller) { controller_ = controller; }

    // The font of a row's title, and its colour (white when highlighted, else black).
    static QFont rowFont();
    static QColor rowColor(bool highlighted);
    QSizeF idealSize() const;
    static QPointF offset() { return QPointF(32, 49); }
    static double arrowDistance() { return 29; }
    static double idealWidth() { return 195; }

    // The bubble outline: the body (x + 10, y, w - 10, h) with corners of radius r, and with
    // the arrow its tip at (0, 29) between (10, 19) and (10, 39), in page coordinates.
    static QPainterPath almostRoundedBezierPathInRect(const QRectF& rect, double radius, bool addArrow);
    // A rectangle with only its two bottom corners rounded.
    static QPainterPath bottomOnlyRoundedBezierPathInRect(const QRectF& rect, double radius);
    // The bubble as drawn now, in the page's widget coordinates (scaled while the popover grows).
    QPainterPath outline() const;
    // The rectangle of the image's visible pixels, measured from the image's bottom edge; the
    // whole image when it has no alpha channel.
    static QRect usedRectOfImage(const QImage& image);

    int cursorHover() const { return cursorHover_; }
    int flashCount() const { return flashCount_; }
    int flashAction() const { return flashAction_; }
    double lastHeaderHeight() const { return lastHeaderHeight_; }
    double lastRowHeight() const { return lastRowHeight_; }
    double lastMaxHeight() const { return lastMaxHeight_; }
    QRect oldUsedRect() const { return oldUsedRect_; }

    // Hover at a vertical position in the page: a row from 0, -1 nothing, -2 the footer.
    void hoverAtY(double y);
    // One step of the blink that follows a click (0.065 s apart on the animation clock); the
    // fifth performs the action.
    void flash();
    void performAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Row geometry from the menu alone (it is the same as drawing gives), so that hover works
    // before the first drawing.
    void measure();
    QList<QAction*> entries() const;

    QPointer<KTInfoController> controller_;
    int cursorHover_ = -1;
    QString oldImageName_;
    QRect oldUsedRect_;
    double lastHeaderHeight_ = 0;
    double lastRowHeight_ = 0;
    double lastMaxHeight_ = 0;
    int flashCount_ = 0;
    int flashAction_ = -1;
};
