#pragma once
// A form control as its archive holds it: the class name the archive carries and the
// attributes read or to be written. FDControlCoder turns it into a live control and back.

#include "platform/KTDict.h"

#include <QMetaType>
#include <QString>

struct FDArchivedControl {
    QString className;
    KTDict fields;
};
Q_DECLARE_METATYPE(FDArchivedControl)
