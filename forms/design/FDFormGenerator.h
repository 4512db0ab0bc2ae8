#pragma once
// A form made from a table without design work: one control per field, stacked top to bottom
// from (20, 20) with 8 points between rows, each with a label naming its field, bound to it and
// named for scripts after it; the labels end at one x and the controls start at one x.
//
// layout() computes the placement in the canvas's flipped space (y downwards); the design canvas
// places its controls from it, and generateForm() stores a whole form record from it.
//
// A field name is not always a script identifier ("First Name", "e-mail", "2nd"): the control's
// "Script Bridge Name" is the name made into one (see scriptBridgeName), and its "Value Path"
// keeps the field's own name, so the record holds both sides of the mapping.

#include "platform/KTDict.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class KTDatabase;
class KTDocumentServices;
class QWidget;

struct FDGeneratedControl {
    QString field;
    QString type;          // the field's type name
    QString controlClass;  // "NSTextField", "NSPopUpButton", ... (the stored "Class")
    QRectF frame;          // the bare control, as stored in "Frame"
    QRectF placedFrame;    // the placed control with its label (the designer's wrapper)
    qreal labelWidth = 0;
    QString labelText;     // the field name and ":"
    QString bridgeName;    // "Script Bridge Name"
    QStringList options;   // an "Options" field's items
    QString selectedOption;  // the item shown first: the default when it is one, else the first
};

struct FDGeneratedLayout {
    bool tableFound = false;
    QList<FDGeneratedControl> controls;
    // The canvas size after generation: 20 beyond the right edge of every placed control and
    // 16 below the last one; with no control the canvas keeps its width and is 30 high.
    QSizeF canvasSize;
};

namespace FDFormGenerator {

// The width a label needs for its text (the label font, as the designer fits its labels).
using LabelMeasure = std::function<qreal(const QString& text)>;
QFont labelFont();
qreal labelWidth(const QString& text);

// The control class and size of a field type; an empty class for a type that gets no control
// (the "Primary Key" id field, unknown types).
QString controlClassForType(const QString& type);
QSizeF controlSizeForType(const QString& type);

// A script identifier for a field name: letters, digits, "_" and "$" are kept, every other
// character becomes "_", a leading digit gets a "_" before it; a name already taken gets "_2",
// "_3", ... Empty names become "field".
QString scriptBridgeName(const QString& field, const QStringList& taken);

// The controls for the table's fields on a canvas of the given size.
FDGeneratedLayout layout(const KTDatabase* database, const QString& table, const QSizeF& canvas,
                         const LabelMeasure& measure = labelWidth);

// The stored form of a generated layout: "Name" and "Content Table" the table's name, a new
// canvas of the computed size, one control entry per generated control in field order (none
// locked), and the three "Meta:" keys.
KTDict formRecord(const KTDatabase* database, const QString& table);

// Makes a form named like the table and appends it to the document's forms: NO (and nothing
// changed) when the document already has a form of that name or no document owns the window.
bool generateFormWithWindow(QWidget* window, const QString& table);
bool generateForm(KTDocumentServices* document, const QString& table);

}  // namespace FDFormGenerator
