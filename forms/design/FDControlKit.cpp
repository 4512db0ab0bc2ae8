/*
 * Passes the designer's requests on to the control archiver and to the form-control interface, so
 * designer code can work with plain QWidget pointers. FDControlCoder turns bytes into a widget and
 * back, while class name and size come from the widget's FDFormControl side.
 */
#include "forms/design/FDControlKit.h"

#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDFormControl.h"

#include <QRect>
#include <QWidget>

QWidget* FDControlKit::controlFromData(const QByteArray& data) { return FDControlCoder::unarchiveControl(data); }

QByteArray FDControlKit::dataFromControl(const QWidget* control)
{
    return control ? FDControlCoder::archiveControl(control) : QByteArray();
}

QString FDControlKit::className(const QWidget* control)
{
    const FDFormControl* form = FDFormControl::of(control);
    return form ? form->archivedClassName() : QString();
}

FDControlKit::ControlSize FDControlKit::controlSize(const QWidget* control)
{
    const FDFormControl* form = FDFormControl::of(control);
    // A widget without a form-control side gives -1 and so ends in the default, like a size number
    // outside 0 to 2.
    switch (form ? form->controlSize() : -1) {
    case 0: return Regular;
    case 1: return Small;
    case 2: return Mini;
    default: return NoControlSize;
    }
}

QWidget* FDControlKit::makeTextField(const QRect& frame, const QString& text)
{
    QWidget* field = FDControlCoder::makeControl(QStringLiteral("NSTextField"));
    field->setGeometry(frame);
    if (FDFormControl* form = FDFormControl::of(field))
        form->setStringValue(text);
    return field;
}
