/*
 * Declares the adapter that lets the table designer work on a document through the abstract host
 * interface. A host is made for one document and keeps no other state, so every answer is fetched
 * from the document's services at the time of the call.
 */
#pragma once
// The document's side of the table designer, answered through the document's services.

#include "core/data/KTDocumentServices.h"
#include "design/DVTableDesignHost.h"

#include <memory>

struct DVTabControllerRequest;

class DVTableDesignDocumentHost : public DVTableDesignHost {
public:
    // Null is accepted here, as the methods test the pointer themselves; forRequest() makes no
    // host at all in that case.
    explicit DVTableDesignDocumentHost(KTDocumentServices* document);
    // The host for a tab request (none when the request names no document).
    static std::unique_ptr<DVTableDesignHost> forRequest(const DVTabControllerRequest& request);

    QObject* document() override;
    QWidget* window() override;
    void setChanged(bool changed) override;
    KTList tables() override;
    KTList queries() override;
    KTList forms() override;
    KTList reports() override;
    void reloadSourceList() override;
    void setTabLabel(QObject* controller, const QString& label) override;
    void closeTab(QObject* controller) override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName, QObject* sender) override;
    bool removeTableNamed(const QString& name) override;
    bool renameTable(const QString& oldName, const QString& newName, QObject* sender, QString* error) override;
    void switchToTableEditView(const QString& name) override;
    void switchToFormDataView(const QString& name) override;
    void switchToFormDesignView(const QString& name) override;
    void toggleSourceList() override;
    void switchToOverview() override;

private:
    // Set once by the constructor and tested before each use; new methods must do the same.
    KTDocumentServices::Pointer document_;
};
