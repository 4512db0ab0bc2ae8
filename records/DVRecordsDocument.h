#pragma once
// Every call the record views make into their document (through its KTDocumentServices), in one
// place: the saved queries and forms lists, opening the table's other views, marking a change and
// relabelling the tab.

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QString>

class QObject;

namespace DVRecordsDocument {

KTList queries(QObject* document);
KTList forms(QObject* document);
// The document's relationship record (an empty record without a document).
KTDict relationships(QObject* document);
void switchToTableDesignView(QObject* document, const QString& table);
void switchToFormDataView(QObject* document, const QString& form);
void switchToFormDesignView(QObject* document, const QString& form);
// Marks the document edited.
void setChanged(QObject* document);
// Sets the label of the document tab that shows the controller's view, and redraws the tabs.
void relabelTab(QObject* document, QObject* controller, const QString& label);

}  // namespace DVRecordsDocument
