#include "records/DVRecordsDocument.h"

#include "core/document/MyDocument.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/TBTabItemIdentifier.h"

namespace DVRecordsDocument {

namespace {
MyDocument* doc(QObject* document) { return qobject_cast<MyDocument*>(document); }
}  // namespace

KTList queries(QObject* document)
{
    return doc(document) ? doc(document)->queries() : KTList();
}

KTList forms(QObject* document)
{
    return doc(document) ? doc(document)->forms() : KTList();
}

void switchToTableDesignView(QObject* document, const QString& table)
{
    if (MyDocument* d = doc(document))
        d->switchToTableDesignView(table);
}

void switchToFormDataView(QObject* document, const QString& form)
{
    if (MyDocument* d = doc(document))
        d->switchToFormDataView(form);
}

void switchToFormDesignView(QObject* document, const QString& form)
{
    if (MyDocument* d = doc(document))
        d->switchToFormDesignView(form);
}

void relabelTab(QObject* document, QObject* controller, const QString& label)
{
    MyDocument* d = doc(document);
    KTTabViewItem* item = d ? d->tabViewItemWithController(controller) : nullptr;
    if (!item)
        return;
    item->setLabel(label);
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
        ident->refreshTabBar();
}

}  // namespace DVRecordsDocument
