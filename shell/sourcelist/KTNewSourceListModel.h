#pragma once
// The tree behind the source list: the document's headings at the top level and, under each,
// the records of the heading's live list. Nothing is copied: every question reads the
// document's lists again, and reloadData() resets the view onto their current contents.

#include "platform/KTDict.h"

#include <QAbstractItemModel>
#include <QPointer>

class KTNewSourceList;
class KTNewSourceListGroup;
class KTNewSourceListRootGroup;

class KTNewSourceListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit KTNewSourceListModel(KTNewSourceList* list);

    // What stands at an index: a heading (group() set), or a value under a group: a record,
    // an alias, a text, or the heading's inline-button record for a row past the list's end.
    struct Item {
        KTNewSourceListGroup* group = nullptr;
        KTNewSourceListGroup* parent = nullptr;
        QVariant value;
        bool isNull() const { return !group && !value.isValid(); }
        KTDict record() const;          // the value as a record, or a null record
        bool isButtonRecord() const;    // an inline-button record
    };
    Item itemAt(const QModelIndex& index) const;
    QList<KTNewSourceListRootGroup*> headings() const;
    QModelIndex indexOfHeading(const KTNewSourceListGroup* heading) const;

    void reloadData();
    QString displayedValue(const Item& item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    KTNewSourceList* list_;
};
