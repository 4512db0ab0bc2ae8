#pragma once
// What a tab's controller may answer. A controller is a QObject that answers DVTabController
// (its view); every other message is optional: the document tests the controller with
// dynamic_cast before sending it, and a controller answers the ones it needs by deriving from
// the matching interface.

#include "platform/KTDict.h"

#include <QAction>
#include <QString>
#include <QStringList>

class DVIdentifiedView;
class QObject;
class QUndoStack;
class QWidget;

// Always answered: the view put into the tab.
class DVTabController {
public:
    virtual ~DVTabController() = default;
    virtual DVIdentifiedView* view() = 0;
};

// The tab is left, closed or the document is saved: write pending edits into the records.
class DVTabCleanUp {
public:
    virtual ~DVTabCleanUp() = default;
    virtual void cleanUp() = 0;
};

// Objects change elsewhere (an import ends, a template is merged, another object is deleted)
// while the tab stays as it is: its pending edits reach the records as cleanUp() brings them, but
// nothing is decided for the person: an object still being named keeps waiting for its name, no
// question is asked, and the tab's undo steps stay. A tab without it is sent cleanUp().
class DVTabStoreWork {
public:
    virtual ~DVTabStoreWork() = default;
    virtual void storeWork() = 0;
};

// The document is saved while the tab stays as it is: its pending edits reach the records as when
// the tab is left (what is still unnamed is named, so that it is saved), but what belongs to the
// person's leaving of the tab (a question) waits until the tab is left. A tab without it is sent
// cleanUp().
class DVTabSaveWork {
public:
    virtual ~DVTabSaveWork() = default;
    virtual void saveWork() = 0;
};

// A tab holding work the person made that could not be stored (a design whose commit was
// refused): a Save does not mark the document as saved while it is there.
class DVTabUnstoredWork {
public:
    virtual ~DVTabUnstoredWork() = default;
    virtual bool holdsUnstoredWork() const = 0;
    // Why it could not be stored, in the tab's words (the questions of Close and Quit say it).
    virtual QString unstoredWorkRefusal() const { return QString(); }
};

// Rows may have changed in the database without the tab's doing (a script run that wrote ended,
// another program's commit seen when the window comes to the front):
// a view of rows shows what is stored, where what it shows may no longer be so.
class DVTabStoredRowsChanged {
public:
    virtual ~DVTabStoredRowsChanged() = default;
    virtual void storedRowsMayHaveChanged() = 0;
};

// The relationship diagram's clean-up: answers the new relationship definition.
class DVTabCleanUpAndArchive {
public:
    virtual ~DVTabCleanUpAndArchive() = default;
    virtual KTDict cleanUpAndArchive() = 0;
};

// The tab is shown again or objects changed: reload from the document.
class DVTabRefresh {
public:
    virtual ~DVTabRefresh() = default;
    virtual void refresh() = 0;
};

// An object of a kind (plural kind name, "Tables") got a new name.
class DVTabItemRename {
public:
    virtual ~DVTabItemRename() = default;
    virtual void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) = 0;
};

// An object of a kind (singular kind name, "Table") was deleted.
class DVTabItemDelete {
public:
    virtual ~DVTabItemDelete() = default;
    virtual void itemDidDelete(const QString& kind, const QString& name) = 0;
};

// A tab whose edits are undone step by step: the Edit menu's Undo and Redo reach this stack
// while the keyboard focus lies in the tab's view, or while the tab is the one shown in the
// window with the focus (see DVUndoTarget).
class DVTabUndo {
public:
    virtual ~DVTabUndo() = default;
    virtual QUndoStack* undoStack() const = 0;
};

// The view was just put into its tab.
class DVTabSuperviewDidChange {
public:
    virtual ~DVTabSuperviewDidChange() = default;
    virtual void superviewDidChange(QObject* sender) = 0;
};

// The form designer: lay out after the view was put into its tab.
class DVTabSetUpSubviews {
public:
    virtual ~DVTabSetUpSubviews() = default;
    virtual void setUpSubviews() = 0;
};

// The users-and-groups pane: its clean-up after placing.
class DVTabSetSuperviewTo {
public:
    virtual ~DVTabSetSuperviewTo() = default;
    virtual void setSuperviewTo(QObject* superview) = 0;
};

// A controller that answers KTToolbarDelegate (platform/KTToolbarDelegate.h) gets a toolbar
// of its own ("<tab type> Toolbar") while its tab is shown.

// A filter bar that opens a saved query on demand.
class DVSavedQueryOpening {
public:
    virtual ~DVSavedQueryOpening() = default;
    virtual void programaticallyOpenQuery(const KTDict& savedQuery, QWidget* window) = 0;
};

// The table and form data containers: their filter bar.
class DVTabQueryView {
public:
    virtual ~DVTabQueryView() = default;
    virtual QObject* queryView() = 0;  // answers DVSavedQueryOpening when it can open one
};

// The Overview tab's background view: answers the Overview it shows.
class DVOverviewHolder {
public:
    virtual ~DVOverviewHolder() = default;
    virtual QObject* overview() = 0;
};

// The Overview: after a login it shows only the sections that login may see.
class DVOverviewLogin {
public:
    virtual ~DVOverviewLogin() = default;
    virtual void userDidLogin() = 0;
};

// The find commands of the Edit menu (Find…, Find Next, Find Previous, Use Selection for
// Find), forwarded to the shown tab. The sending item's tag names the command: 1 show the find
// bar, 2 find next, 3 find previous, 4 use the selection for find.
class DVTabFindPanelAction {
public:
    virtual ~DVTabFindPanelAction() = default;
    virtual void performFileFindPanelAction(QObject* sender) = 0;
    // Whether the command would do something now (its item stands enabled only then).
    virtual bool validateFileFindPanelAction(QObject* sender) const = 0;

    // The tag of a sending menu item (its data), or of any other sender (its "tag" property);
    // 0 for none.
    static int findCommandOf(const QObject* sender)
    {
        if (const auto* item = qobject_cast<const QAction*>(sender))
            return item->data().toInt();
        return sender ? sender->property("tag").toInt() : 0;
    }
};

// The report editor's page set-up.
class DVTabPageLayout {
public:
    virtual ~DVTabPageLayout() = default;
    virtual void startPageLayoutSheet() = 0;
};

// A tab whose view prints (File ▸ Print… is enabled only over such a tab).
class DVTabPrint {
public:
    virtual ~DVTabPrint() = default;
    virtual void printView() = 0;
    // Whether a print can start now (File ▸ Print… stands dimmed otherwise).
    virtual bool mayPrintNow() const { return true; }
};
