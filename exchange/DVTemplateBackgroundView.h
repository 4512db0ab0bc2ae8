#pragma once
// The content of the older template window: a dark, see-through panel with a lighter column on
// the left (behind the category list), a title bar with the title "Add Items from Template" and
// a thin line below it. The window has no frame: dragging the title bar moves it.

#include <QPoint>
#include <QWidget>

class DVTemplateBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit DVTemplateBackgroundView(QWidget* parent = nullptr);

    static constexpr int kColumnWidth = 182;
    static constexpr int kTitleHeight = 26;
    static QString title() { return QStringLiteral("Add Items from Template"); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint dragOffset_;
    bool dragging_ = false;
};
