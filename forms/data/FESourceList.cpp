#include "forms/data/FESourceList.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <algorithm>

const QString FESourceList::NewRecordMarker = QStringLiteral("$$__KT__NEW__RECORD__$$");
const QString FESourceList::NewRecordText = QStringLiteral("New Record");

namespace {

constexpr int kPage = 64;

bool isNewRecordText(const QString& text)
{
    return text.isEmpty() || text == FESourceList::NewRecordMarker;
}

// Selected rows draw their text white; "New Record" at 75 % opacity.
class FESourceListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) {
            QColor white = Qt::white;
            white.setAlphaF(index.data(Qt::UserRole).toBool() ? 0.75 : 1.0);
            option->palette.setColor(QPalette::HighlightedText, white);
            option->palette.setColor(QPalette::Text, white);
        }
    }
};

}  // namespace

class FESourceListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(texts.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= texts.size())
            return {};
        const QString& text = textAt(index.row());
        const bool isNew = isNewRecordText(text);
        switch (role) {
        case Qt::DisplayRole:
            return isNew ? FESourceList::NewRecordText : text;
        case Qt::ForegroundRole:
            return isNew ? QColor::fromRgbF(0.625f, 0.625f, 0.625f) : QColor(Qt::black);
        case Qt::UserRole:
            return isNew;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const QString& textAt(int row) const
    {
        if (!loaded[size_t(row)])
            loadPage(row / kPage);
        return texts[size_t(row)];
    }

    void loadPage(int page) const
    {
        const size_t from = size_t(page) * kPage;
        const size_t to = std::min(texts.size(), from + kPage);
        std::vector<qint64> wanted;
        for (size_t i = from; i < to; ++i)
            if (!loaded[i])
                wanted.push_back(ids[i]);
        const QStringList got = loader && !wanted.empty() ? loader(wanted) : QStringList();
        int next = 0;
        for (size_t i = from; i < to; ++i)
            if (!loaded[i]) {
                texts[i] = got.value(next++);
                loaded[i] = 1;
            }
    }

    void reset(std::vector<qint64> newIds, std::vector<QString> newTexts, bool allLoaded, FESourceList::LabelLoader load)
    {
        beginResetModel();
        texts = std::move(newTexts);
        ids = std::move(newIds);
        ids.resize(texts.size(), -1);
        loaded.assign(texts.size(), allLoaded ? 1 : 0);
        loader = std::move(load);
        endResetModel();
    }

    void invalidate()
    {
        if (!loader || texts.empty())
            return;
        std::fill(loaded.begin(), loaded.end(), 0);
        emit dataChanged(index(0), index(int(texts.size()) - 1));
    }

    void removeAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        texts.erase(texts.begin() + row);
        ids.erase(ids.begin() + row);
        loaded.erase(loaded.begin() + row);
        endRemoveRows();
    }

    std::vector<qint64> ids;
    mutable std::vector<QString> texts;
    mutable std::vector<char> loaded;
    FESourceList::LabelLoader loader;
};

FESourceList::FESourceList(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("recordBar"));
    model_ = new FESourceListModel(this);
    setModel(model_);
    setItemDelegate(new FESourceListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // a bar of a hundred thousand rows lays out at once
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!quiet_)
            emit selectionDidChange();
    });
}

FESourceList::~FESourceList() = default;

void FESourceList::initWithDatabase(KTDatabase* database, const KTDict& form)
{
    database_ = database;
    dictionary_ = form;
}

QStringList FESourceList::objects() const
{
    QStringList all;
    for (int row = 0; row < count(); ++row)
        all << model_->textAt(row);
    return all;
}

void FESourceList::setObjects(const QStringList& objects)
{
    const bool hadSelection = selectedRow() >= 0;
    model_->reset({}, std::vector<QString>(objects.begin(), objects.end()), true, {});
    // A reset drops the selection without telling: tell here.
    if (hadSelection)
        emit selectionDidChange();
}

void FESourceList::setRecords(std::vector<qint64> ids, LabelLoader loader)
{
    // The record selected stays selected when it is listed again, wherever its row is now: a
    // new label field or filter does not change the record shown.
    const bool hadSelection = selectedRow() >= 0;
    const qint64 selectedId = idAt(selectedRow());
    std::vector<QString> texts(ids.size());
    model_->reset(std::move(ids), std::move(texts), false, std::move(loader));
    const int row = selectedId < 0 ? -1 : rowOfId(selectedId);
    if (row < 0) {
        // A reset drops the selection without telling: tell here.
        if (hadSelection)
            emit selectionDidChange();
        return;
    }
    quiet_ = true;
    selectRow(row);
    quiet_ = false;
}

void FESourceList::invalidateTexts() { model_->invalidate(); }

int FESourceList::count() const { return int(model_->texts.size()); }

QString FESourceList::textAt(int row) const
{
    return row >= 0 && row < count() ? model_->textAt(row) : QString();
}

qint64 FESourceList::idAt(int row) const
{
    return row >= 0 && size_t(row) < model_->ids.size() ? model_->ids[size_t(row)] : -1;
}

int FESourceList::rowOfId(qint64 id) const
{
    const auto it = std::find(model_->ids.begin(), model_->ids.end(), id);
    return it == model_->ids.end() ? -1 : int(it - model_->ids.begin());
}

void FESourceList::removeRowAt(int row)
{
    if (row >= 0 && row < count())
        model_->removeAt(row);
}

int FESourceList::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void FESourceList::selectRow(int row)
{
    if (row < 0 || row >= count())
        return;
    const QModelIndex index = model_->index(row);
    scrollTo(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void FESourceList::deselectAll()
{
    selectionModel()->clearSelection();
}

QString FESourceList::displayTextAt(int row) const
{
    return model_->data(model_->index(row), Qt::DisplayRole).toString();
}

bool FESourceList::isNewRecordAt(int row) const
{
    return model_->data(model_->index(row), Qt::UserRole).toBool();
}
