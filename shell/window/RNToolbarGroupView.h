#pragma once
// A row of square segments, one per toolbar sub-item: each shows its sub-item's image, the
// current one (the view mode of its controller) in blue; a click sends the sub-item's action
// to its target with the sub-item as sender. 31 points per segment plus 1, 23 points high.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class KTToolbarItem;

class RNToolbarGroupView : public QWidget {
    Q_OBJECT
public:
    using Subitems = std::shared_ptr<QList<QPointer<KTToolbarItem>>>;

    explicit RNToolbarGroupView(const QRect& frame = QRect(0, 0, 91, 23), QWidget* parent = nullptr);
    ~RNToolbarGroupView() override;

    Subitems subitems() const { return subitems_; }
    void setSubitems(const Subitems& subitems);

    int selectedSegment() const { return selectedSegment_; }
    void setSelectedSegment(int segment) { selectedSegment_ = segment; }
    int currentSegment() const { return currentSegment_; }
    void setCurrentSegment(int segment) { currentSegment_ = segment; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    float recommendedWidth() const;
    void refreshTooltips();

    // A copy kept as a picture: the view's transparent rendering, and a view made from such a
    // copy, which draws only the picture.
    QImage encodedSnapshot();
    void setCheatImage(const QImage& image) { cheatImage_ = image; }
    QImage cheatImage() const { return cheatImage_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressAt(const QPointF& point);
    void observeWindowMoves(bool observe);
    void windowWillMove();

    Subitems subitems_;
    int selectedSegment_ = -1;
    int currentSegment_ = 0;
    QImage cheatImage_;
    bool enabled_ = true;
    QList<QPair<QRect, QString>> tooltips_;
    QPointer<QWidget> observedWindow_;
};
