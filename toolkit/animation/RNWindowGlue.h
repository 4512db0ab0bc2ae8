#pragma once
// Keeps a child window in place relative to its parent window: when the parent moves, the child
// moves by the same amount. (Qt keeps a child window above its parent but not beside it.)

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class RNWindowGlue : public QObject {
    Q_OBJECT
public:
    // Makes child a child window of parent (kept above it) and moves it along with parent.
    static void glue(QWidget* child, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RNWindowGlue(QWidget* child, QWidget* parent);
    QPointer<QWidget> child_;
    QPointer<QWidget> parent_;
    QPoint lastPos_;
};
