#pragma once
// The info popover of source-list rows, as the source list uses it: the hover button of an
// object row shows the popover on its action menu; the hover button of a heading asks it to add
// an object of that heading's kind.

#include "platform/KTDict.h"

#include <QRectF>
#include <QString>

class QWidget;
class KTNewSourceListRootGroup;

class KTSourceListInfoController {
public:
    virtual ~KTSourceListInfoController() = default;
    virtual void switchToMenu() = 0;
    virtual void showForView(QWidget* view, const QRectF& rect, const KTDict& record, const QString& type) = 0;
    virtual void addButton(KTNewSourceListRootGroup* heading, QWidget* view) = 0;
};
