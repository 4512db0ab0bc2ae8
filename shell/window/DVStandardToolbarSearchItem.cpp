/*
 * Keeps the search field at a fixed 200 x 22, since the equal minimum and maximum leave a toolbar
 * no room to stretch it, and passes the document on as the field's delegate.
 */
#include "shell/window/DVStandardToolbarSearchItem.h"

#include "shell/window/DVSearchFieldNoSelect.h"

DVStandardToolbarSearchItem::DVStandardToolbarSearchItem(const QString& identifier, QObject* parent)
    : KTToolbarItem(identifier, parent)
{
    searchField_ = new DVSearchFieldNoSelect;
    searchField_->setGeometry(0, 0, 200, 22);
    setView(searchField_);
    setMinSize(QSize(200, 22));
    setMaxSize(QSize(200, 22));
}

void DVStandardToolbarSearchItem::setDocument(QObject* document)
{
    searchField_->setDelegate(document);
}
