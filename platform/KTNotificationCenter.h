#pragma once
// In-process notifications: a name, the object that posted it and an optional record of
// details. Observers connect to posted() and filter by name.

#include "platform/KTDict.h"

#include <QObject>
#include <QPointer>

class KTNotificationCenter : public QObject {
    Q_OBJECT
public:
    static KTNotificationCenter& defaultCenter();
    void post(const QString& name, QObject* object = nullptr, const KTDict& userInfo = KTDict());

signals:
    void posted(const QString& name, QObject* object, const KTDict& userInfo);
};
