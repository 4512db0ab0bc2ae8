#pragma once
// The form designer's inspector: six collapsible panes stacked in a scroll view ("Attributes",
// "Data", "Size", "Action", "Canvas", "Controls"). A click on a pane's header collapses it to its
// header strip or expands it again, the panes below sliding up or down in one animation. The
// scroll view's vertical scroller stays out of sight (15 points beyond the window's edge) while
// the stack fits, and slides into view, taking 15 points from the canvas beside it, when the
// stack is taller than the visible area.
//
// The inspector is flipped (y grows downwards, as in Qt). The panes' contents are their own;
// the canvas tells the panes about selections directly.

#include <QList>
#include <QPointer>
#include <QWidget>

class FDOptionsHeaderButton;
class QScrollArea;

class FDOptionsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int inspectorWidth = 230;  // 215 + the 15 of the scroller
    static constexpr int scrollerWidth = 15;
    static constexpr int collapsedHeight = 21;
    static const QStringList& titles();  // the six panes' titles, top to bottom

    explicit FDOptionsView(QWidget* parent = nullptr);

    // A pane: a header strip with the title and tag at the top, the content below it.
    static QWidget* makePane(const QString& title, int tag, QWidget* content);

    // The six panes, top to bottom in the order of titles(), and the designer's views beside the
    // inspector whose width gives way to the scroller (animated, immediate).
    void setPanes(const QList<QWidget*>& panes);
    void setCanvasViews(QWidget* mainCanvas, QWidget* canvasScroll);
    // Stacks the panes, connects their headers and settles the scroller; once, after the
    // inspector is placed in its scroll view.
    void awakeFromNib();

    QWidget* pane(const QString& title) const;
    QList<QWidget*> panes() const { return panes_; }
    QScrollArea* scroll() const { return scroll_; }
    bool scrollIsOut() const { return scrollIsOut_; }

    Q_INVOKABLE void headerButton(QObject* sender);
    bool anyIsAnimating() const;
    void setHeightOfAttributesAndCheckIfOpenTo(int height);
    void setHeightOfAttributesTo(int height);
    void scrollFrameChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool stackFits() const;
    int bottomOfControls(int delta) const;
    void applyScrollerRule();
    void moveScroll(int dx, QWidget* canvas, bool animated);

    QList<QWidget*> panes_;
    QPointer<QScrollArea> scroll_;
    QPointer<QWidget> mainCanvas_, canvasScroll_;
    bool scrollIsOut_ = false;
    bool isScrollFrameChanged_ = false;
    bool awake_ = false;
};
