#include "platform/KTTargetAction.h"

#include <QMetaMethod>
#include <QMetaObject>

namespace {

int findMethod(const QObject* target, const QByteArray& action, bool* takesSender)
{
    if (!target || action.isEmpty())
        return -1;
    const QMetaObject* meta = target->metaObject();
    int fallback = -1;
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() != action || m.methodType() == QMetaMethod::Signal)
            continue;
        if (m.parameterCount() == 1 && m.parameterType(0) == QMetaType::QObjectStar) {
            *takesSender = true;
            return i;
        }
        if (m.parameterCount() == 0 && fallback < 0)
            fallback = i;
    }
    *takesSender = false;
    return fallback;
}

}  // namespace

namespace KTTargetAction {

bool respondsTo(const QObject* target, const QByteArray& action)
{
    bool takesSender = false;
    return findMethod(target, action, &takesSender) >= 0;
}

bool send(QObject* target, const QByteArray& action, QObject* sender)
{
    bool takesSender = false;
    const int index = findMethod(target, action, &takesSender);
    if (index < 0)
        return false;
    const QMetaMethod m = target->metaObject()->method(index);
    if (takesSender)
        return m.invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
    return m.invoke(target, Qt::DirectConnection);
}

}  // namespace KTTargetAction
