#pragma once
// A table as a script holds it (knJSTableNamed_): its name, bound to the run that made it. The
// script sees an object with the table operations (indexOfID, IDAtIndex, typeForField,
// valuesArray, valueAtIndex, valueWithID, removeRowAtIndex, removeRowWithID, addRow) and the
// property numRows, each passing the name to the run's operation; nothing else of it.

#include <QMetaType>
#include <QString>

struct KTJSTable {
    QString xtableName;
};
Q_DECLARE_METATYPE(KTJSTable)
