/*
 * Keeps one list of live documents, joined in the constructor and left in the destructor, and
 * finds a document from an object, a widget or the shared controller.
 */
#include "core/data/KTDocumentServices.h"

#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"

#include <QList>
#include <QWidget>

namespace {

QList<KTDocumentServices*>& openDocuments()
{
    static QList<KTDocumentServices*> documents;
    return documents;
}

KTDocumentServices::LoginWindowFactory& loginFactory()
{
    static KTDocumentServices::LoginWindowFactory factory;
    return factory;
}

}  // namespace

KTDocumentServices::KTDocumentServices() { openDocuments().append(this); }

KTDocumentServices::~KTDocumentServices() { withdrawServices(); }

// Removing an absent entry does nothing, so a derived destructor can call this before the base one
// does. Leaving early matters because forWindow() calls the virtual mainWindow() on each listed
// document.
void KTDocumentServices::withdrawServices() { openDocuments().removeAll(this); }

KTDocumentServices* KTDocumentServices::of(const QObject* document)
{
    return dynamic_cast<KTDocumentServices*>(const_cast<QObject*>(document));
}

KTDocumentServices* KTDocumentServices::forWindow(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        for (KTDocumentServices* document : openDocuments())
            if (document->mainWindow() == w)
                return document;
    }
    return nullptr;
}

KTDocumentServices* KTDocumentServices::current()
{
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    return controller ? of(controller->currentDocument()) : nullptr;
}

void KTDocumentServices::setLoginWindowFactory(LoginWindowFactory factory) { loginFactory() = std::move(factory); }

const KTDocumentServices::LoginWindowFactory& KTDocumentServices::loginWindowFactory() { return loginFactory(); }

// The guard watches the document's QObject, since the services class is not one itself; get()
// withholds services_ once object_ reads null.
KTDocumentServices::Pointer::Pointer(KTDocumentServices* services)
    : object_(services ? services->documentBase() : nullptr)
    , services_(services)
{
}
