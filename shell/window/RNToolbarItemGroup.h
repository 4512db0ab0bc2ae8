#pragma once
// A toolbar item made of several sub-items shown side by side as segments (a view-mode switch,
// back and forward). The owning controller marks its mode with setCurrentSegment().

#include "platform/KTToolbarItem.h"
#include "shell/window/RNToolbarGroupView.h"

class RNToolbarItemGroup : public KTToolbarItem {
    Q_OBJECT
public:
    explicit RNToolbarItemGroup(const QString& identifier, QObject* parent = nullptr);

    // The group takes the sub-items (it owns them from then on).
    void setSubitems(const QList<KTToolbarItem*>& items);
    QList<KTToolbarItem*> subitems() const;
    void setCurrentSegment(int segment);
    void setEnabled(bool enabled) override;
    RNToolbarGroupView* groupView() const { return groupView_; }

private:
    void fitSize();

    RNToolbarGroupView::Subitems subitems_;
    RNToolbarGroupView* groupView_ = nullptr;
};
