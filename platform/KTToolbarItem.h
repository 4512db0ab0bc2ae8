#pragma once
// One item of a window toolbar: an identifier, a label (under the item) and a palette label
// (in the customising sheet), an image or a view of its own, and a target and action sent when
// the item is clicked (see KTTargetAction.h). A toolbar owns its items.

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QWidget>

class KTToolbarItem : public QObject {
    Q_OBJECT
public:
    explicit KTToolbarItem(const QString& identifier, QObject* parent = nullptr);
    ~KTToolbarItem() override;

    QString itemIdentifier() const { return identifier_; }
    QString label() const { return label_; }
    void setLabel(const QString& label);
    QString paletteLabel() const { return paletteLabel_; }
    void setPaletteLabel(const QString& label) { paletteLabel_ = label; }
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& tip);
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image);

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }
    // Sends the action to the target with the item as sender; false when nothing answered.
    bool sendAction();

    // A view of the item's own replaces the image button; the item owns it until a toolbar
    // places it.
    QWidget* view() const { return view_; }
    void setView(QWidget* view);
    QSize minSize() const { return minSize_; }
    void setMinSize(const QSize& size);
    QSize maxSize() const { return maxSize_; }
    void setMaxSize(const QSize& size);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

signals:
    void changed();

private:
    QString identifier_;
    QString label_;
    QString paletteLabel_;
    QString toolTip_;
    QPixmap image_;
    QPointer<QObject> target_;
    QByteArray action_;
    QPointer<QWidget> view_;
    QSize minSize_;
    QSize maxSize_;
    bool enabled_ = true;
    int tag_ = 0;
};
