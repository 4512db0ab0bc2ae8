/*
 * Passes each post on as a signal of one shared object, created on first use.
 */
#include "platform/KTNotificationCenter.h"

KTNotificationCenter& KTNotificationCenter::defaultCenter()
{
    static KTNotificationCenter center;
    return center;
}

void KTNotificationCenter::post(const QString& name, QObject* object, const KTDict& userInfo)
{
    emit posted(name, object, userInfo);
}
