#include "forms/data/FESourceList.h"

#include "core/util/KTPageEviction.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <memory>
#include <optional>

const QString FESourceList::NewRecordMarker = QStringLiteral("$$__KT__NEW__RECORD__$$");
const QString FESourceList::NewRecordText = QStringLiteral("New Record");
const QString FESourceList::NotReadText = QStringLiteral("Could not be read");

namespace {

constexpr int kPage = 64;
constexpr qsizetype kMaxPages = 64;  // 4096 rows' texts at most

bool isNewRecordText(const QString& text)
{
    return text.isEmpty() || text == FESourceList::NewRecordMarker;
}

// Selected rows draw their text white; "New Record" at 75 % opacity. A label draws what shows
// of it.
class FESourceListDelegate : public KTShownTextDelegate {
public:
    using KTShownTextDelegate::KTShownTextDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        KTShownTextDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) {
            QColor white = Qt::white;
            white.setAlphaF(index.data(Qt::UserRole).toBool() ? 0.75 : 1.0);
            option->palette.setColor(QPalette::HighlightedText, white);
            option->palette.setColor(QPalette::Text, white);
        }
    }
};

}  // namespace

// The rows' ids (FESourceListRows) and, for the rows drawn or asked for lately, pages of kPage
// ids and texts: a page's texts are read through the loader the first time one of its rows is
// drawn or asked for, and at most kMaxPages pages are kept, so nothing here grows with the
// number of rows. A bar of texts alone (no loader) keeps its texts as given.
class FESourceListModel : public QAbstractListModel {
public:
    explicit FESourceListModel(QObject* parent) : QAbstractListModel(parent), rows(makeRows()) {}

    std::unique_ptr<FESourceListRows> makeRows()
    {
        auto made = std::make_unique<FESourceListRows>();
        made->setCountListener([this](int first, int last, const std::function<void()>& apply) {
            beginInsertRows(QModelIndex(), first, last);
            apply();
            // The last page held fewer rows than it does now.
            dropPagesFrom(first);
            endInsertRows();
            if (grew)
                grew();
        });
        made->setFailureListener([this] {
            if (failed)
                failed();
        });
        return made;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : count();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= count())
            return {};
        const std::optional<QString> read = labelAt(index.row());
        const QString text = read.value_or(QString());
        const bool isNew = read && isNewRecordText(text);
        switch (role) {
        case Qt::DisplayRole:
            return !read ? FESourceList::NotReadText : isNew ? FESourceList::NewRecordText : text;
        case Qt::ForegroundRole:
            return !read || isNew ? QColor::fromRgbF(0.625f, 0.625f, 0.625f) : QColor(Qt::black);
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

    int count() const { return loader ? rows->count() : int(plain.size()); }

    QString textAt(int row) const { return labelAt(row).value_or(QString()); }

    // The label of a row; none when its id or its label could not be read (a label read before
    // stays).
    std::optional<QString> labelAt(int row) const
    {
        if (!loader)
            return plain.value(row);
        Page& p = page(row / kPage);
        if (!p.textsRead) {
            const FESourceList::Labels got = loader(p.ids);
            p.texts.resize(p.ids.size());
            if (got.failure.isEmpty()) {
                for (size_t i = 0; i < p.ids.size(); ++i)
                    p.texts[i] = got.texts.value(qsizetype(i));
            } else {
                noteTextFailure(got.failure);
            }
            p.textsRead = true;
        }
        const size_t i = size_t(row % kPage);
        if (i >= p.ids.size() || p.ids[i] < 0 || i >= p.texts.size())
            return std::nullopt;
        return p.texts[i];
    }

    QString readFailure() const { return rows->readFailure().isEmpty() ? textFailure : rows->readFailure(); }

    qint64 idAt(int row) const
    {
        if (!loader || row < 0 || row >= count())
            return -1;
        const Page& p = page(row / kPage);
        const size_t i = size_t(row % kPage);
        return i < p.ids.size() ? p.ids[i] : -1;
    }

    // Rows with ids whose texts the loader reads, from a list or a query; or (no loader) rows
    // with the given texts. With `keepIfUnread`, rows whose first read failed leave the rows
    // listed before as they were (answers false), the failure told.
    bool reset(const std::function<void(FESourceListRows&)>& list, const QStringList& texts, FESourceList::LabelLoader load,
               bool keepIfUnread = false)
    {
        std::unique_ptr<FESourceListRows> fresh = makeRows();
        if (load)
            list(*fresh);
        if (keepIfUnread && load && loader && !fresh->readFailure().isEmpty() && fresh->count() < rows->count()) {
            noteTextFailure(fresh->readFailure());
            return false;
        }
        beginResetModel();
        pages.clear();
        textFailure.clear();
        plain = load ? QStringList() : texts;
        loader = std::move(load);
        rows = std::move(fresh);
        endResetModel();
        return true;
    }

    // The texts are read again when drawn; until then, and when that read fails, the rows show
    // the texts read before.
    void invalidate()
    {
        textFailure.clear();
        if (!loader || count() == 0)
            return;
        for (Page& p : pages)
            p.textsRead = false;
        emit dataChanged(index(0), index(count() - 1));
    }

    // The row of an id on a page kept (its ids read before), -1 when none holds it: no read.
    int keptRowOf(qint64 id) const
    {
        for (auto it = pages.cbegin(); it != pages.cend(); ++it)
            for (size_t i = 0; i < it->ids.size(); ++i)
                if (it->ids[i] == id)
                    return it.key() * kPage + int(i);
        return -1;
    }

    void removeAt(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        if (loader)
            rows->removeAt(row);
        else
            plain.removeAt(row);
        // The rows after it move up one: the pages from its own on are read again when needed.
        dropPagesFrom(row);
        endRemoveRows();
    }

    std::unique_ptr<FESourceListRows> rows;
    QStringList plain;
    FESourceList::LabelLoader loader;
    std::function<void()> grew;
    std::function<void()> failed;

private:
    struct Page {
        std::vector<qint64> ids;
        std::vector<std::optional<QString>> texts;  // none: not read
        bool textsRead = false;
        quint64 used = 0;
    };

    void noteTextFailure(const QString& why) const
    {
        const bool first = readFailure().isEmpty();
        textFailure = why;
        if (first && failed)
            failed();
    }

    Page& page(int number) const
    {
        auto it = pages.find(number);
        if (it == pages.end()) {
            dropLeastRecentlyUsedPage(pages, kMaxPages);
            it = pages.insert(number, Page());
            it->ids = rows->idsAt(number * kPage, kPage);
        }
        it->used = ++clock;
        return *it;
    }

    void dropPagesFrom(int row)
    {
        for (auto it = pages.begin(); it != pages.end();)
            it = it.key() >= row / kPage ? pages.erase(it) : std::next(it);
    }

    mutable QHash<int, Page> pages;
    mutable quint64 clock = 0;
    mutable QString textFailure;
};

// A table of one column with its headers hidden, not a list view: a list view lays every row out
// again whenever rows come in, which a bar counting a million records in turns would pay in
// every turn; a table's rows are a header's uniform sections, and rows coming in cost only
// their own.
FESourceList::FESourceList(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("recordBar"));
    model_ = new FESourceListModel(this);
    model_->grew = [this] { emit countDidChange(); };
    model_->failed = [this] { tellReadFailure(); };
    setModel(model_);
    setItemDelegate(new FESourceListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height());
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setCornerButtonEnabled(false);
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

void FESourceList::tellReadFailure()
{
    // Often found while the bar draws its rows: told once the drawing is done.
    if (failureToTell_)
        return;
    failureToTell_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            failureToTell_ = false;
            emit readFailureDidChange();
        },
        Qt::QueuedConnection);
}

QString FESourceList::readFailure() const { return model_->readFailure(); }

void FESourceList::setObjects(const QStringList& objects)
{
    const bool hadSelection = selectedRow() >= 0;
    const bool hadFailure = !readFailure().isEmpty();
    model_->reset({}, objects, {});
    if (hadFailure)
        tellReadFailure();
    // A reset drops the selection without telling: tell here.
    if (hadSelection)
        emit selectionDidChange();
}

void FESourceList::setRecords(std::vector<qint64> ids, LabelLoader loader)
{
    relist([&ids](FESourceListRows& rows) { rows.setIds(std::move(ids)); }, std::move(loader), false);
}

void FESourceList::setRecords(const FESourceListRows::Query& query, LabelLoader loader, bool keepIfUnread)
{
    relist([&query](FESourceListRows& rows) { rows.setQuery(query); }, std::move(loader), keepIfUnread);
}

void FESourceList::relist(const std::function<void(FESourceListRows&)>& list, LabelLoader loader, bool keepIfUnread)
{
    // The record selected stays selected when it is listed again, wherever its row is now: a
    // new label field or filter does not change the record shown.
    const bool hadSelection = selectedRow() >= 0;
    const qint64 selectedId = idAt(selectedRow());
    const QString failureBefore = readFailure();
    if (!loader)
        loader = [](const std::vector<qint64>& ids) { return Labels(QStringList(qsizetype(ids.size()), QString())); };
    const bool listed = model_->reset(list, {}, std::move(loader), keepIfUnread);
    if (readFailure() != failureBefore)
        tellReadFailure();
    if (!listed)
        return;  // the rows and the selection stay as they were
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

bool FESourceList::isCounted() const { return model_->rows->isCounted() || !model_->loader; }

void FESourceList::countAll()
{
    if (model_->loader)
        model_->rows->countAll();
}

void FESourceList::invalidateTexts()
{
    const bool hadFailure = !readFailure().isEmpty();
    model_->invalidate();
    if (hadFailure)
        tellReadFailure();
}

int FESourceList::count() const { return model_->count(); }

QString FESourceList::textAt(int row) const
{
    return row >= 0 && row < count() ? model_->textAt(row) : QString();
}

qint64 FESourceList::idAt(int row) const { return model_->idAt(row); }

int FESourceList::rowOfId(qint64 id) const
{
    if (!model_->loader || id < 0)
        return -1;
    // A row whose id the bar read lately is found without reading again.
    const int kept = model_->keptRowOf(id);
    return kept >= 0 ? kept : model_->rows->rowOf(id);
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
