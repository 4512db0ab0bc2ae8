#pragma once
// Target and action: a control keeps a target object and the name of one of its slots (or
// Q_INVOKABLE methods); sending the action calls that method when the target answers it.
// A method with one QObject* parameter gets the sender; one without parameters gets nothing.
// A target that does not answer the action is left alone, as an informal message is.
//
// Controls whose action carries more (a path selector sends itself and a segment number) use
// the overload with a number: the method's parameters are filled by position, a QObject pointer
// parameter (of the sender's class or a base of it) with the sender, an int parameter with the
// number; a method taking fewer parameters receives the leading ones. A selector-style name
// ("choose:") is accepted as well as the plain method name.

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>

namespace KTTargetAction {

bool respondsTo(const QObject* target, const QByteArray& action);
// True when the target answered the action.
bool send(QObject* target, const QByteArray& action, QObject* sender = nullptr);
bool send(QObject* target, const QByteArray& action, QObject* sender, int number);

// The target's method of that name taking at most `argumentCount` parameters (the one taking the
// most of them); an invalid method when there is none.
QMetaMethod find(const QObject* target, const QByteArray& action, int argumentCount);
bool answers(const QObject* target, const QByteArray& action, int argumentCount);

}  // namespace KTTargetAction
