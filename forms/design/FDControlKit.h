#pragma once
// What the designer needs of the form's control classes (forms/controls), in one place: a
// control made from the archive stored with a form ("Control Data"), the archive of a control,
// the class name stored beside it, and the control's size class (for the caption's font).

#include <QByteArray>
#include <QRect>
#include <QString>

class QWidget;

class FDControlKit {
public:
    enum ControlSize { NoControlSize, Regular, Small, Mini };

    // A new control from its archive; nothing when the bytes hold no control.
    static QWidget* controlFromData(const QByteArray& data);
    // The archive of the control as it is now (empty bytes when it cannot be archived).
    static QByteArray dataFromControl(const QWidget* control);
    static QString className(const QWidget* control);
    static ControlSize controlSize(const QWidget* control);

    // A plain text field of that frame, for tests and the benchmark.
    static QWidget* makeTextField(const QRect& frame, const QString& text = QString());
};
