#pragma once
// A user folder of aliases (KTNewSourceListGroupItem). No window offers folders yet; the drop
// rules still say what a drop onto one does.

#include "shell/sourcelist/KTNewSourceListGroup.h"

class KTNewSourceListNormalGroup : public KTNewSourceListGroup {
public:
    KTNewSourceListNormalGroup();
    KTList items() const override { return normalGroupItems_; }
    QPixmap childImage() const override;

private:
    KTList normalGroupItems_;
};
