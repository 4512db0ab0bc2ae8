#pragma once
// What the table designer asks of its document. The document implements it (the application
// hands the designer an implementation when it registers the designer with the tabs); the
// designer reaches the document through nothing else.

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QString>

class QObject;
class QWidget;

class DVTableDesignHost {
public:
    virtual ~DVTableDesignHost() = default;

    // The document object (for the shared toolbar items) and its window.
    virtual QObject* document() = 0;
    virtual QWidget* window() = 0;

    // YES records an unsaved change of the document.
    virtual void setChanged(bool changed) = 0;

    // The document's record lists, shared by reference.
    virtual KTList tables() = 0;
    virtual KTList queries() = 0;
    virtual KTList forms() = 0;
    virtual KTList reports() = 0;

    // Re-reads the source list and opens its tables heading.
    virtual void reloadSourceList() = 0;
    // The label of the tab showing the controller's view, and the tab bar redrawn.
    virtual void setTabLabel(QObject* controller, const QString& label) = 0;
    // Closes the tab showing the controller's view.
    virtual void closeTab(QObject* controller) = 0;
    // Tells every other open tab that an object of a kind ("Tables") was renamed.
    virtual void itemDidRename(const QString& kind, const QString& oldName, const QString& newName,
                               QObject* sender) = 0;
    // Checks the open tabs, asks, removes the table design and drops the SQL table; YES when
    // the table is gone.
    virtual bool removeTableNamed(const QString& name) = 0;
    // Renames a stored table through the document (its right, its stored table, design, lines,
    // the objects that name it and the permission switches follow; every other tab hears of it).
    // A table not stored yet has nothing to follow: YES. NO (and error) when refused; an empty
    // error when the document has said why on its window already.
    virtual bool renameTable(const QString& oldName, const QString& newName, QObject* sender, QString* error) = 0;

    // The table's other views.
    virtual void switchToTableEditView(const QString& name) = 0;
    virtual void switchToFormDataView(const QString& name) = 0;
    virtual void switchToFormDesignView(const QString& name) = 0;
    // Toolbar items of the document.
    virtual void toggleSourceList() = 0;
    virtual void switchToOverview() = 0;
};
