#pragma once
// What the tabs ask of the document window that shows them. The document window answers
// this interface; the document finds it with dynamic_cast on its window widget.
//
// Toolbars: the document installs the shown tab's own toolbar, identified "<tab type> Toolbar"
// and delegated to the tab's controller (which answers DVTabToolbarDelegate), or the shared
// "Standard Toolbar".

#include <QString>

class QObject;
class QWidget;

class DVTabWindowHost {
public:
    virtual ~DVTabWindowHost() = default;

    // The document shown in the window (answers TBTabDocument).
    virtual QObject* hostDocument() const = 0;

    // Identifier of the installed toolbar; empty when the window has none.
    virtual QString toolbarIdentifier() const = 0;
    virtual bool isToolbarVisible() const = 0;
    // A new toolbar with that identifier, the controller as its delegate, customisable, its
    // configuration autosaved, shown or hidden as asked.
    virtual void installTabToolbar(const QString& identifier, QObject* delegate, bool visible) = 0;
    // The shared standard toolbar ("Standard Toolbar"), shown or hidden as asked.
    virtual void installStandardToolbar(bool visible) = 0;

    // The mode table beside the source list: select a row, or clear its selection.
    virtual void selectModeRow(int row) = 0;
    virtual void clearModeSelection() = 0;
    // The kind of the last clicked source-list row.
    virtual QString myMode() const = 0;
};
