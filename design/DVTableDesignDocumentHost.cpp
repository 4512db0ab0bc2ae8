/*
 * Carries out the table designer's requests by passing them to the document's services object.
 * Calls about a tab go from the controller to its tab item and, where the tab bar or closing is
 * concerned, on to the item's identifier; a failed lookup on the way ends the call quietly. The
 * document is tested on each call. Without one, getters answer null or an empty list, commands do
 * nothing, removal answers false and renaming answers true.
 */
#include "design/DVTableDesignDocumentHost.h"

#include "platform/KTDocumentBase.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTTargetAction.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"

#include <QPointer>
#include <QTimer>

DVTableDesignDocumentHost::DVTableDesignDocumentHost(KTDocumentServices* document)
    : document_(document)
{
}

// The caller owns the host and must be ready for null, which comes back when no services are found
// for the request's document.
std::unique_ptr<DVTableDesignHost> DVTableDesignDocumentHost::forRequest(const DVTabControllerRequest& request)
{
    KTDocumentServices* document = KTDocumentServices::of(request.document);
    if (!document)
        return nullptr;
    return std::make_unique<DVTableDesignDocumentHost>(document);
}

QObject* DVTableDesignDocumentHost::document() { return document_ ? document_->documentBase() : nullptr; }
QWidget* DVTableDesignDocumentHost::window() { return document_ ? document_->mainWindow() : nullptr; }

void DVTableDesignDocumentHost::setChanged(bool changed)
{
    if (document_)
        document_->setChanged(changed);
}

KTList DVTableDesignDocumentHost::tables() { return document_ ? document_->tables() : KTList(); }
KTList DVTableDesignDocumentHost::queries() { return document_ ? document_->queries() : KTList(); }
KTList DVTableDesignDocumentHost::forms() { return document_ ? document_->forms() : KTList(); }
KTList DVTableDesignDocumentHost::reports() { return document_ ? document_->reports() : KTList(); }

void DVTableDesignDocumentHost::reloadSourceList()
{
    KTNewSourceList* list = document_ ? document_->sourceList() : nullptr;
    if (!list)
        return;
    list->reloadData();
    // The reload comes first, so that the pattern is applied to the list as re-read, with a newly
    // stored or renamed table already in it.
    list->setRootWithPattern(QStringLiteral("table*"), true);
}

void DVTableDesignDocumentHost::setTabLabel(QObject* controller, const QString& label)
{
    KTTabViewItem* item = document_ ? document_->tabViewItemWithController(controller) : nullptr;
    if (!item)
        return;
    item->setLabel(label);
    // Setting the label and refreshing the bar are separate steps. The cast gives null for an
    // identifier of another class, and then the label is still set but no refresh is asked for.
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
        ident->refreshTabBar();
}

void DVTableDesignDocumentHost::closeTab(QObject* controller)
{
    KTTabViewItem* item = document_ ? document_->tabViewItemWithController(controller) : nullptr;
    auto* ident = item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr;
    if (!ident)
        return;
    // Closing deletes the designer's view and the designer with it: leave its call first.
    QPointer<TBTabItemIdentifier> guarded(ident);
    // A zero timer fires only once control is back in the event loop, after the designer's own
    // call has returned. The lambda captures the guarded pointer and not this, because the host
    // may be gone by then; with ident as context, Qt also drops the call if the identifier is
    // destroyed first.
    QTimer::singleShot(0, ident, [guarded] {
        if (guarded)
            guarded->close();
    });
}

void DVTableDesignDocumentHost::itemDidRename(const QString& kind, const QString& oldName, const QString& newName,
                                              QObject* sender)
{
    if (document_)
        document_->itemDidRename(kind, oldName, newName, sender);
}

bool DVTableDesignDocumentHost::renameTable(const QString& oldName, const QString& newName, QObject* sender,
                                            QString* error)
{
    KTDocumentServices* document = document_.get();
    if (!document)
        return true;
    // The name match is exact, case included, and the first match decides the result. Renaming
    // "Orders" to "Sales" hands the "Orders" record to renameObject(); if no record has that name,
    // the loop falls through to true and error is left untouched.
    for (const KTDict& record : document->tables().dicts())
        if (record.string(QStringLiteral("Name")) == oldName)
            return document->renameObject(QStringLiteral("Tables"), record, newName, sender, error);
    return true;
}

bool DVTableDesignDocumentHost::removeTableNamed(const QString& name)
{
    // Without a document this answers false, since no table was removed, whereas renameTable()
    // answers true in that case.
    return document_ && document_->removeTableNamed(name);
}

void DVTableDesignDocumentHost::switchToTableEditView(const QString& name)
{
    if (document_)
        document_->switchToTableEditView(name);
}

void DVTableDesignDocumentHost::switchToFormDataView(const QString& name)
{
    if (document_)
        document_->switchToFormDataView(name);
}

void DVTableDesignDocumentHost::switchToFormDesignView(const QString& name)
{
    if (document_)
        document_->switchToFormDesignView(name);
}

void DVTableDesignDocumentHost::toggleSourceList()
{
    // Sent by name as an action to the document object, unlike the neighbouring view switches,
    // which are direct calls on the services.
    if (document_)
        KTTargetAction::send(document_->documentBase(), "toggleSourceList");
}

void DVTableDesignDocumentHost::switchToOverview()
{
    if (document_)
        document_->switchToOverview();
}
