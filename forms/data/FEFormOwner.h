#pragma once
// What a live form view asks of the form data view that owns it. The owner sets itself on the
// view (FEView::setFormController) before it hands it the form; every call is optional in the
// sense that a view without an owner simply skips it.

#include "platform/KTDict.h"

#include <QString>

class KTDatabase;
class QObject;

class FEFormOwner {
public:
    virtual ~FEFormOwner() = default;
    // The form's "Name" and the "Content Table" of the form record found by that name.
    virtual QString formName() const = 0;
    virtual QString contentTable() const = 0;
    // Whether the content table is one of the document's tables.
    virtual bool hasContentTable() const = 0;
    // Lists the record bar again, shows the record again and refreshes the data panel.
    virtual void reloadData() = 0;
    // Builds the form again from its record and shows the record.
    virtual void refresh() = 0;
    // Opens a nested form on the records linked to the parent row through one relationship
    // line (walked backwards when the form's table is the line's end).
    virtual void beginRelEdit(const QString& parentRowId, const QString& table, const QString& commaIndexes,
                              const KTDict& relationship, const QString& relname, bool isBackwards) = 0;
    // The container's data panel: point it at one cell (empty column and row: at nothing),
    // and commit what it is editing.
    virtual void startDataPanelEditing(const QString& table, const QString& column, const QString& rowid,
                                       KTDatabase* database, QObject* delegate) = 0;
    virtual void completeDataPanel() = 0;
    // The record bar loses its selection.
    virtual void deselectRecordBar() = 0;
};
