#pragma once
// A colour well: a swatch of its colour in a bezel. A click activates it (or deactivates it
// when it is active): the shared colour panel opens with the well's colour, and while the well
// is active every colour picked in the panel becomes the well's colour. Activating a well
// exclusively deactivates every other well.

#include <QColor>
#include <QWidget>

class QColorDialog;

class KTColorWell : public QWidget {
    Q_OBJECT
public:
    explicit KTColorWell(QWidget* parent = nullptr);
    ~KTColorWell() override;

    // The one colour panel of the application (not modal, kept for the program's life).
    static QColorDialog* sharedColorPanel();

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    bool isActive() const { return active_; }

    virtual void activate(bool exclusive);
    virtual void deactivate();

    QSize sizeHint() const override { return QSize(44, 23); }

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor color_ = Qt::white;
    bool active_ = false;
    QMetaObject::Connection panelConnection_;
};
