/*
 * Calls a method by name through Qt's meta-object system. find() picks the best match among slots
 * and invokable methods, and sendWith() fills its parameters by type and invokes it. The query
 * functions use the same find(), but cannot foresee a refusal over the sender's class, which is
 * checked only on sending.
 */
#include "platform/KTTargetAction.h"

#include <QMetaObject>

namespace {

bool sendWith(QObject* target, const QByteArray& action, int count, QObject* sender, int number)
{
    const QMetaMethod method = KTTargetAction::find(target, action, count);
    if (!method.isValid())
        return false;
    // Two are enough: the callers pass a count of 1 or 2, and find() returns no method taking
    // more. Unused entries stay empty.
    QGenericArgument args[2];
    const int taken = method.parameterCount();
    for (int i = 0; i < taken; ++i) {
        const QMetaType type = method.parameterMetaType(i);
        if (type.id() == QMetaType::QObjectStar) {
            args[i] = QGenericArgument("QObject*", &sender);
        } else if (type.flags().testFlag(QMetaType::PointerToQObject)) {
            // The sender goes only to a parameter of its own class or a base of it.
            const QMetaObject* wanted = type.metaObject();
            // A null sender passes this test and arrives as a null pointer.
            if (sender && wanted && !sender->metaObject()->inherits(wanted))
                return false;
            args[i] = QGenericArgument(type.name(), &sender);
        } else if (type.id() == QMetaType::Int) {
            args[i] = QGenericArgument("int", &number);
        } else {
            return false;  // a parameter this control cannot fill
        }
    }
    // The arguments point at this function's own parameters, so the call must be direct and finish
    // before returning.
    return method.invoke(target, Qt::DirectConnection, args[0], args[1]);
}

}  // namespace

namespace KTTargetAction {

// Whether a control can fill every parameter of the method (QObject pointers and ints).
static bool fillable(const QMetaMethod& m)
{
    for (int i = 0; i < m.parameterCount(); ++i) {
        const QMetaType type = m.parameterMetaType(i);
        if (type.id() != QMetaType::QObjectStar && !type.flags().testFlag(QMetaType::PointerToQObject)
            && type.id() != QMetaType::Int)
            return false;
    }
    return true;
}

QMetaMethod find(const QObject* target, const QByteArray& action, int argumentCount)
{
    if (!target || action.isEmpty())
        return {};
    QByteArray name = action;
    const int colon = name.indexOf(':');
    // Cuts at the first colon: "choose:" and "choose:with:" both look up "choose".
    if (colon >= 0)
        name.truncate(colon);
    const QMetaObject* meta = target->metaObject();
    QMetaMethod best;
    // From the most derived class down, so that a subclass's method wins.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Slot && m.methodType() != QMetaMethod::Method)
            continue;
        if (m.name() != name || m.parameterCount() > argumentCount || !fillable(m))
            continue;
        // Strictly more parameters are needed to replace a match, so on a tie the more derived
        // method stays. With a limit of 1, a base class's choose(QObject*) still beats a
        // subclass's choose().
        if (!best.isValid() || m.parameterCount() > best.parameterCount())
            best = m;
    }
    return best;
}

bool answers(const QObject* target, const QByteArray& action, int argumentCount)
{
    return find(target, action, argumentCount).isValid();
}

bool respondsTo(const QObject* target, const QByteArray& action)
{
    // One argument, to agree with send() without a number: a method that needs both sender and
    // number is not reported.
    return answers(target, action, 1);
}

bool send(QObject* target, const QByteArray& action, QObject* sender)
{
    // A method whose single parameter is an int receives this 0.
    return sendWith(target, action, 1, sender, 0);
}

bool send(QObject* target, const QByteArray& action, QObject* sender, int number)
{
    return sendWith(target, action, 2, sender, number);
}

}  // namespace KTTargetAction
