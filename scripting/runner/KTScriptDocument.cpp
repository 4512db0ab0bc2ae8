/*
 * Wraps a document's services in the interface that script code works with, and finds the document
 * belonging to a window. forWindow() asks the registered resolver if there is one; otherwise it
 * looks up the services and hands them to of(). The resolver is a single function-local static
 * shared by setResolver() and forWindow().
 */
#include "scripting/runner/KTScriptDocument.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTDocumentBase.h"

namespace {
KTScriptDocuments::Resolver& resolver()
{
    static KTScriptDocuments::Resolver r;
    return r;
}

// Each call checks document_ afresh, so a wrapper that outlives its document answers null, empty
// lists or empty strings, and setChanged() does nothing.
class ServicesDocument : public KTScriptDocument {
public:
    explicit ServicesDocument(KTDocumentServices* document)
        : document_(document)
    {
    }
    KTDatabase* database() const override { return document_ ? document_->database() : nullptr; }
    KTList scripts() const override { return document_ ? document_->scripts() : KTList(); }
    KTList forms() const override { return document_ ? document_->forms() : KTList(); }
    KTList reports() const override { return document_ ? document_->reports() : KTList(); }
    QString filePath() const override
    {
        KTDocumentBase* base = document_ ? document_->documentBase() : nullptr;
        return base ? base->filePath() : QString();
    }
    QString displayName() const override
    {
        KTDocumentBase* base = document_ ? document_->documentBase() : nullptr;
        return base ? base->displayName() : QString();
    }
    QWidget* window() const override { return document_ ? document_->mainWindow() : nullptr; }
    void setChanged(bool changed) override
    {
        if (document_)
            document_->setChanged(changed);
    }
    KTDocumentBase* documentBase() const override { return document_ ? document_->documentBase() : nullptr; }

private:
    KTDocumentServices::Pointer document_;
};
}  // namespace

namespace KTScriptDocuments {

KTScriptDocumentRef of(KTDocumentServices* document)
{
    return document ? std::make_shared<ServicesDocument>(document) : nullptr;
}

void setResolver(Resolver r) { resolver() = std::move(r); }

KTScriptDocumentRef forWindow(QWidget* window)
{
    // A registered resolver has the last word: when it answers null, the document services are not
    // tried.
    if (resolver())
        return resolver()(window);
    return of(KTDocumentServices::forWindow(window));
}

}  // namespace KTScriptDocuments
