#pragma once
// Target and action: a control keeps a target object and the name of one of its slots (or
// Q_INVOKABLE methods); sending the action calls that method when the target answers it.
// A method with one QObject* parameter gets the sender; one without parameters gets nothing.
// A target that does not answer the action is left alone, as an informal message is.

#include <QByteArray>
#include <QObject>
#include <QPointer>

namespace KTTargetAction {

bool respondsTo(const QObject* target, const QByteArray& action);
// True when the target answered the action.
bool send(QObject* target, const QByteArray& action, QObject* sender = nullptr);

}  // namespace KTTargetAction
