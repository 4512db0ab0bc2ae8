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

// The rows' ids, and their texts by pages of kPage rows: a page is read (through the loader) the
// first time one of its rows is drawn or asked for, so listing a table costs one id per row and
// nothing per text until it is shown.
class FESourceListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(ids.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= ids.size())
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

    int count() const { return int(ids.size()); }

    const QString& textAt(int row) const
    {
        const size_t page = size_t(row) / kPage;
        if (!loaded[page])
            loadPage(page);
        return pages[page][size_t(row) % kPage];
    }

    // The number of rows a page holds.
    size_t pageSize(size_t page) const { return std::min<size_t>(kPage, ids.size() - page * kPage); }

    void loadPage(size_t page) const
    {
        const size_t from = page * kPage;
        const std::vector<qint64> wanted(ids.begin() + qint64(from), ids.begin() + qint64(from + pageSize(page)));
        const QStringList got = loader ? loader(wanted) : QStringList();
        std::vector<QString>& texts = pages[page];
        texts.resize(wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i)
            texts[i] = got.value(qsizetype(i));
        loaded[page] = 1;
    }

    // Rows with ids whose texts the loader reads, or (no loader) rows with the given texts.
    void reset(std::vector<qint64> newIds, const QStringList& newTexts, FESourceList::LabelLoader load)
    {
        beginResetModel();
        ids = std::move(newIds);
        if (!load)
            ids.assign(size_t(newTexts.size()), -1);
        const size_t pageCount = (ids.size() + kPage - 1) / kPage;
        pages.assign(pageCount, {});
        loaded.assign(pageCount, load ? 0 : 1);
        if (!load)
            for (size_t page = 0; page < pageCount; ++page)
                pages[page].assign(newTexts.begin() + qsizetype(page * kPage),
                                   newTexts.begin() + qsizetype(page * kPage + pageSize(page)));
        loader = std::move(load);
        endResetModel();
    }

    void invalidate()
    {
        if (!loader || ids.empty())
            return;
        std::fill(loaded.begin(), loaded.end(), 0);
        for (std::vector<QString>& texts : pages)
            texts.clear();
        emit dataChanged(index(0), index(count() - 1));
    }

    void removeAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        ids.erase(ids.begin() + row);
        // The rows after it move up one: each page from the row's on gives up its first text to
        // the page before it; a page whose next one was never read is read again when needed.
        size_t page = size_t(row) / kPage;
        size_t at = size_t(row) % kPage;
        for (; page < pages.size(); ++page, at = 0) {
            if (!loaded[page])
                continue;
            std::vector<QString>& texts = pages[page];
            texts.erase(texts.begin() + qint64(at));
            if (page + 1 < pages.size()) {
                if (loaded[page + 1]) {
                    texts.push_back(pages[page + 1].front());
                } else {
                    texts.clear();
                    loaded[page] = 0;
                }
            }
        }
        if (!pages.empty() && pages.size() * kPage >= ids.size() + kPage) {
            pages.pop_back();
            loaded.pop_back();
        }
        endRemoveRows();
    }

    std::vector<qint64> ids;
    mutable std::vector<std::vector<QString>> pages;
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
    model_->reset({}, objects, {});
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
    model_->reset(std::move(ids), {}, std::move(loader));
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

int FESourceList::count() const { return model_->count(); }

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
