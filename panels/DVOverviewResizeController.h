#pragma once
// Lays out the Overview: the five boxes in one row under a 99-point band, 20 points apart and
// from the left edge, all as wide, on a 5-point grid; the heading band reaches to the right
// edge of the last box. It lays out once when it awakes and again whenever the main view
// changes size.
//
// Frames here are in the desktop convention (origin at the bottom-left of the parent, y
// upwards), converted to Qt geometry at the boundary (RNGeometry).

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <array>

class DVOverviewResizeController : public QObject {
    Q_OBJECT
public:
    explicit DVOverviewResizeController(QObject* parent = nullptr);

    // The grid: n steps of 5 points.
    static double widthNH(double n) { return 5.0 * n; }
    static double heightNH(double n) { return 5.0 * n; }
    // x and width and height snapped down to the grid (the height then raised by 1); y raised
    // by 1, not snapped. The integer parts are taken by truncation.
    static QRectF snapRect(const QRectF& rect);
    static QSizeF snapSize(const QSizeF& size);
    // The box frames of a main view of the given size and the given background heights, in kind
    // order; hidden kinds (shown[k] false) take no slot and keep their frame.
    static std::array<QRectF, 5> layoutFrames(const QSizeF& mainSize, const std::array<double, 5>& heights,
                                              const std::array<bool, 5>& shown = {true, true, true, true, true});

    QWidget* mainView() const { return mainView_; }
    void setMainView(QWidget* view) { mainView_ = view; }
    QWidget* titleBackgroundView() const { return titleBackgroundView_; }
    void setTitleBackgroundView(QWidget* view) { titleBackgroundView_ = view; }
    // Kind k (0 Tables ... 4 Scripts): the frame drawn behind the box and the box itself.
    QWidget* background(int kind) const { return kind >= 0 && kind < 5 ? backgrounds_[kind] : nullptr; }
    QWidget* container(int kind) const { return kind >= 0 && kind < 5 ? containers_[kind] : nullptr; }
    void setBackground(int kind, QWidget* view);
    void setContainer(int kind, QWidget* view);

    // Watches the main view's size and lays out once.
    void awakeFromNib();
    void mainViewSizeDidChange(QObject* sender = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> mainView_;
    QPointer<QWidget> titleBackgroundView_;
    std::array<QPointer<QWidget>, 5> backgrounds_;
    std::array<QPointer<QWidget>, 5> containers_;
};
