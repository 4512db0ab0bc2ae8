#pragma once
// The picture of the About window, with the program's version written under its name (the one
// version text of the program, the same the welcome window shows). A press on it closes the
// window that holds it.

#include <QLabel>
#include <QPointer>

class AboutBoxImageView : public QLabel {
    Q_OBJECT
public:
    explicit AboutBoxImageView(QWidget* parent = nullptr);

    QWidget* windowContainer() const { return windowContainer_; }
    void setWindowContainer(QWidget* window) { windowContainer_ = window; }
    // The name of the picture shown ("About Box Leopard" ...).
    QString imageName() const { return imageName_; }
    void setImageNamed(const QString& name);
    // Sets the Leopard picture when the system offers it (kept for layouts that ask for it).
    void awakeFromNib_();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> windowContainer_;
    QString imageName_;
};
