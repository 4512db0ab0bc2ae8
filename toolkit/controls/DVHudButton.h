#pragma once
// An image button of the HUD update window. Tag 1 is its close button: releasing it hides the
// window. Any other tag shows "Update" while pressed, "Update Normal" after, and on release
// (wherever the mouse is) asks its target updateButton().

#include <QLabel>
#include <QPointer>

class DVHudButton;

class DVHudButtonTarget {
public:
    virtual ~DVHudButtonTarget() = default;
    virtual void updateButton(DVHudButton* sender) = 0;
};

class DVHudButton : public QLabel {
    Q_OBJECT
public:
    explicit DVHudButton(QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setTarget(QObject* target) { target_ = target; }
    QObject* target() const { return target_; }

    // Shows the named image (a missing image shows nothing).
    void setImageNamed(const QString& name);
    QString imageName() const { return imageName_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> target_;
    QString imageName_;
    int tag_ = 0;
};
