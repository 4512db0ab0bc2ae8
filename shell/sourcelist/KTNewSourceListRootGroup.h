#pragma once
// The heading of one kind of object ("TABLES" ...). Its items are the document's live list,
// got by performing the document operation named by rootGroupKey ("source_tables" ...).

#include "shell/sourcelist/KTNewSourceListGroup.h"

extern const QString KTNewSourceList_Type;        // "KTNewSourceList_Type"
extern const QString KTNewSourceList_ButtonCell;  // "KTNewSourceList_ButtonCell"

class KTNewSourceListRootGroup : public KTNewSourceListGroup {
public:
    KTNewSourceListRootGroup();

    // The stored name upper-cased; normalName() is the name as set ("Tables").
    QString name() const override { return name_.toUpper(); }
    QString normalName() const { return name_; }
    KTList items() const override;
    KTDict buttonDict() const override { return buttonDict_; }
    bool hasAddButton() const { return hasAddButton_; }
    void setHasAddButton(bool has) { hasAddButton_ = has; }
    QString rootGroupKey() const { return rootGroupKey_; }
    void setRootGroupKey(const QString& key) { rootGroupKey_ = key; }

private:
    QString rootGroupKey_;
    KTDict buttonDict_;
    bool hasAddButton_ = false;
};
