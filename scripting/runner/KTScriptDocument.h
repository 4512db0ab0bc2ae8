#pragma once
// What a script run needs of the document it belongs to: its database, its stored scripts, its
// file, its window, the change mark, and the document object whose closing ends its runs. An
// open document answers through its document services; tests and tools may register another
// way of finding it.

#include "platform/KTList.h"

#include <QString>
#include <functional>
#include <memory>

class KTDatabase;
class KTDocumentBase;
class QWidget;

class KTScriptDocument {
public:
    virtual ~KTScriptDocument() = default;
    virtual KTDatabase* database() const = 0;
    virtual KTList scripts() const = 0;
    // The form and report records (shared by reference: a change is the document's own).
    virtual KTList forms() const { return KTList(); }
    virtual KTList reports() const { return KTList(); }
    // The document's file; empty for a document never saved.
    virtual QString filePath() const = 0;
    virtual QString displayName() const = 0;
    virtual QWidget* window() const = 0;
    virtual void setChanged(bool changed) = 0;
    // The open document: its closing stops the document's runs, and the answer whether the
    // scripts of a document never saved may run lasts as long as it. Nothing for a document
    // that is not an open document (tests, tools).
    virtual KTDocumentBase* documentBase() const { return nullptr; }
};

using KTScriptDocumentRef = std::shared_ptr<KTScriptDocument>;

class KTDocumentServices;

namespace KTScriptDocuments {
// The document as scripts see it (held weakly: once it is gone, it has no database).
KTScriptDocumentRef of(KTDocumentServices* document);
using Resolver = std::function<KTScriptDocumentRef(QWidget* window)>;
void setResolver(Resolver resolver);  // an empty resolver restores the document services
// The document shown in the window (or the window holding the widget); nothing without one.
KTScriptDocumentRef forWindow(QWidget* window);
}  // namespace KTScriptDocuments
