/*
 * Builds a toolbar for one document and, as its delegate, makes the items it asks for. An
 * identifier goes first to the shared standard items; those they do not know are made here, with
 * the document as the receiver of their messages. The constructor makes this object a child of the
 * toolbar, so deleting the toolbar also deletes it. The search field and the objects button are
 * built once in loadLayout() and handed to items on request.
 */
#include "shell/window/DVStandardToolbar.h"

#include "platform/KTImage.h"
#include "platform/KTTargetAction.h"
#include "platform/KTToolbar.h"
#include "shell/window/DVSearchFieldNoSelect.h"
#include "shell/window/DVStandardToolbarItems.h"

#include <QMenu>
#include <QToolButton>

const QString DVStandardToolbarIdentifier = QStringLiteral("Standard Toolbar");

namespace {
const QString kImportTemplate = QStringLiteral("Import Template");
}

DVStandardToolbar::DVStandardToolbar(QObject* document)
    : document_(document)
{
    toolbar_ = new KTToolbar(DVStandardToolbarIdentifier);
    toolbar_->setDelegate(this);
    toolbar_->setAllowsUserCustomization(true);
    toolbar_->setAutosavesConfiguration(true);
    toolbar_->setShowsBaselineSeparator(false);
    setParent(toolbar_);
    loadLayout();
}

DVStandardToolbar::~DVStandardToolbar()
{
    // The views start without a parent, so they are deleted here; a view already destroyed by an
    // owner has left its pointer null, and deleting null does nothing.
    delete searchFieldView_;
    delete objectsButton_;
}

void DVStandardToolbar::loadLayout()
{
    searchFieldView_ = new QWidget;
    searchFieldView_->resize(200, 22);
    auto* field = new DVSearchFieldNoSelect(searchFieldView_);
    field->setGeometry(0, 0, 200, 22);
    objectsButton_ = new QToolButton;
    objectsButton_->resize(44, 26);
    objectsButton_->setPopupMode(QToolButton::InstantPopup);
    objectsButton_->setIcon(KTImage::icon(QStringLiteral("Tables small")));
    objectsButton_->setMenu(new QMenu(objectsButton_));
}

KTToolbarItem* DVStandardToolbar::toolbarItemForItemIdentifier(KTToolbar*, const QString& identifier, bool)
{
    // The standard identifiers begin with DVST_, so the plain "Source List" and "Overview" fall
    // through to the branches below.
    if (KTToolbarItem* standard = DVStandardToolbarItems::standardItemForIdentifier(identifier, document_))
        return standard;
    // An identifier that matches no branch still gives an item, without label, image or action,
    // and not null.
    auto* item = new KTToolbarItem(identifier);
    if (identifier == kImportTemplate) {
        item->setLabel(QStringLiteral("Template\u2026"));
        item->setPaletteLabel(QStringLiteral("Import Template\u2026"));
        item->setImage(KTImage::named(QStringLiteral("TemplateDownload")));
        item->setTarget(document_);
        // The item is enabled only if the document's meta-object lists importTemplate() without
        // arguments, as a slot or invokable method. This is decided once, as the item is made, and
        // a null document leaves it disabled.
        item->setAction("importTemplate");
        // The template panel, where the document offers it.
        item->setEnabled(document_ && document_->metaObject()->indexOfMethod("importTemplate()") >= 0);
    } else if (identifier == QLatin1String("Source List") || identifier == QLatin1String("Overview")) {
        item->setLabel(identifier);
        item->setPaletteLabel(identifier);
        item->setImage(KTImage::named(identifier));
        item->setTarget(document_);
        item->setAction(identifier == QLatin1String("Source List") ? QByteArray("toggleSourceList")
                                                                  : QByteArray("switchToOverview"));
    } else if (identifier == QLatin1String("Search Bar")) {
        item->setLabel(QStringLiteral("Search"));
        item->setPaletteLabel(QStringLiteral("Search"));
        if (searchFieldView_) {
            if (auto* field = searchFieldView_->findChild<DVSearchFieldNoSelect*>())
                field->setDelegate(document_);
            item->setView(searchFieldView_);
            // Equal minimum and maximum sizes hold the field at the 200 by 22 set in loadLayout().
            item->setMinSize(searchFieldView_->size());
            item->setMaxSize(searchFieldView_->size());
        }
    } else if (identifier == QLatin1String("Objects Button")) {
        item->setLabel(QStringLiteral("Object"));
        item->setPaletteLabel(QStringLiteral("Object"));
        if (objectsButton_) {
            // The document has no handler for a choice here; the button is offered as it was.
            QPointer<QObject> doc = document_;
            QObject::connect(objectsButton_->menu(), &QMenu::triggered, objectsButton_,
                             [doc](QAction* a) { KTTargetAction::send(doc, "objectsButton", a); });
            item->setView(objectsButton_);
            item->setMinSize(objectsButton_->size());
            item->setMaxSize(objectsButton_->size());
        }
    }
    return item;
}

QStringList DVStandardToolbar::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    // The older identifiers answered above are listed neither here nor among the defaults.
    return DVStandardToolbarItems::standardAllowedItemIdentifiersPlus({kImportTemplate});
}

QStringList DVStandardToolbar::toolbarDefaultItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardDefaultItemIdentifiersPlus({kImportTemplate});
}
