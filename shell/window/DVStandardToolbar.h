#pragma once
// The delegate of the shared "Standard Toolbar" of a document window: the standard items around
// "Import Template". The document makes a new one whenever it installs the standard toolbar;
// it lives as long as its toolbar.

#include "platform/KTToolbarDelegate.h"

#include <QObject>
#include <QPointer>

class KTToolbar;
class QToolButton;
class QWidget;

extern const QString DVStandardToolbarIdentifier;  // "Standard Toolbar"

class DVStandardToolbar : public QObject, public KTToolbarDelegate {
    Q_OBJECT
public:
    explicit DVStandardToolbar(QObject* document);
    ~DVStandardToolbar() override;

    KTToolbar* toolbar() const { return toolbar_; }
    QObject* document() const { return document_; }

    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;

private:
    void loadLayout();

    KTToolbar* toolbar_ = nullptr;
    QPointer<QObject> document_;
    // The older items of the "Toolbar" layout, answered for configurations saved long ago.
    QPointer<QWidget> searchFieldView_;
    QPointer<QToolButton> objectsButton_;
};
