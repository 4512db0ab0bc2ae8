#pragma once
// The toolbar item holding the document search field (200 x 22).

#include "platform/KTToolbarItem.h"

class DVSearchFieldNoSelect;

class DVStandardToolbarSearchItem : public KTToolbarItem {
    Q_OBJECT
public:
    explicit DVStandardToolbarSearchItem(const QString& identifier, QObject* parent = nullptr);
    // The document receives the field's text changes and its focus notice.
    void setDocument(QObject* document);
    DVSearchFieldNoSelect* searchField() const { return searchField_; }

private:
    DVSearchFieldNoSelect* searchField_ = nullptr;
};
