#pragma once
// The toolbar of a data tab (a table's data, a form's data), for the tab controller that derives
// from this class: the view-mode switch "Modes" labelled "View", the record items "Add Record",
// "Delete Record", "Insert Record" and "Uninsert Record", "Data" (the data panel) and "Query"
// (the filter bar), framed by the standard items (DVStandardToolbarItems.h).
//
// Every item this class makes gets its label and image here; the record, "Data" and "Query"
// items send their action to the controller (target), the mode items the action the controller
// names for them. The mode the tab shows has no action and is the current segment of "Modes".
// The controller decides which items may be used (validateToolbarItem) and which modes it
// offers (toolbarModes); validateDataToolbarItems() asks it again for every item made so far
// that its toolbar still holds.

#include "platform/KTToolbarDelegate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

class QObject;

class DVDataToolbar : public KTToolbarDelegate {
public:
    // target: the controller; document: the target of the standard items; ownMode: the mode item
    // of the tab ("Table Data", "Form Data"); modeActions: the controller's action for each other
    // mode item.
    DVDataToolbar(QObject* target, QObject* document, const QString& ownMode,
                  const QHash<QString, QByteArray>& modeActions);
    ~DVDataToolbar() override;

    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;

    // Whether an item may be used now; also sets its enabled state.
    virtual bool validateToolbarItem(KTToolbarItem* item) = 0;

protected:
    // The mode items of the "Modes" group, in their order; by default "Table Design",
    // "Table Data", "Form Design" and "Form Data".
    virtual QStringList toolbarModes() const;
    void validateDataToolbarItems();

private:
    KTToolbarItem* makeItem(const QString& identifier);

    QObject* target_;
    QPointer<QObject> document_;
    QString ownMode_;
    QHash<QString, QByteArray> modeActions_;
    QList<QPointer<KTToolbarItem>> items_;
};
