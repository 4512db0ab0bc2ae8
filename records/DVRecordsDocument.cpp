/*
 * Each function looks up the services of the document it is given and forwards to them, keeping
 * nothing between calls. Where the lookup gives null, the reads return an empty list or record and
 * the commands do nothing.
 */
#include "records/DVRecordsDocument.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/TBTabItemIdentifier.h"

namespace DVRecordsDocument {

KTList queries(QObject* document)
{
    KTDocumentServices* d = KTDocumentServices::of(document);
    return d ? d->queries() : KTList();
}

KTList forms(QObject* document)
{
    KTDocumentServices* d = KTDocumentServices::of(document);
    return d ? d->forms() : KTList();
}

KTDict relationships(QObject* document)
{
    KTDocumentServices* d = KTDocumentServices::of(document);
    return d ? d->relationships() : KTDict();
}

void switchToTableDesignView(QObject* document, const QString& table)
{
    if (KTDocumentServices* d = KTDocumentServices::of(document))
        d->switchToTableDesignView(table);
}

void switchToFormDataView(QObject* document, const QString& form)
{
    if (KTDocumentServices* d = KTDocumentServices::of(document))
        d->switchToFormDataView(form);
}

void switchToFormDesignView(QObject* document, const QString& form)
{
    if (KTDocumentServices* d = KTDocumentServices::of(document))
        d->switchToFormDesignView(form);
}

// Only ever passes true, so the mark cannot be cleared through this function.
void setChanged(QObject* document)
{
    if (KTDocumentServices* d = KTDocumentServices::of(document))
        d->setChanged(true);
}

void relabelTab(QObject* document, QObject* controller, const QString& label)
{
    KTDocumentServices* d = KTDocumentServices::of(document);
    // Null without services as well as without a tab for the controller, so one test covers both.
    KTTabViewItem* item = d ? d->tabViewItemWithController(controller) : nullptr;
    if (!item)
        return;
    // Set before the refresh below, which then finds the new label; an identifier of another type
    // gets no refresh from here.
    item->setLabel(label);
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
        ident->refreshTabBar();
}

}  // namespace DVRecordsDocument
