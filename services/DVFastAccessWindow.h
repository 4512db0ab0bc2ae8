#pragma once
// The window of the fast-access sheet: borderless, see-through (alpha 0.85) with a shadow, drawn
// as a dark rounded panel. It shows one content view at a time; a new content view replaces
// (and frees) the one before.

#include <QDialog>
#include <QPointer>

class DVFastAccessWindow : public QDialog {
    Q_OBJECT
public:
    explicit DVFastAccessWindow(QWidget* parent = nullptr);

    QWidget* contentView() const { return content_; }
    void setContentView(QWidget* view);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> content_;
};
