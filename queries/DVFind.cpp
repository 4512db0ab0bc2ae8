/*
 * Builds a tab that finds document objects by name and opens the one double-clicked. Typing in the
 * search field leads to setQuery() and a choice in the filter bar to filterButtonPressed(); both
 * end in update(), which refills two parallel lists, image names and object names, from the
 * database and the document. The table model keeps no copy and reads those lists through the
 * controller, so it must be reset after they change. Opening goes the other way: the selected row
 * picks an image name, and that decides which view the document switches to.
 */
#include "queries/DVFind.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/util/DVListFunctions.h"
#include "platform/KTNamedImage.h"
#include "shell/window/DVSearchFieldNoSelect.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/controls/LRFilterBar.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Ties a kind to its two strings. update() matches the title against the filter bar's choice and
// stores the image with each hit, and rowDoubleClicked() tells kinds apart by that same image
// text, so a changed string must change in those places too.
struct Kind {
    const char* title;   // in the filter bar
    const char* image;   // in the Type column
};

// In the order results are listed.
constexpr Kind kKinds[] = {
    {"Tables", "Tables 16"}, {"Queries", "Query 16"}, {"Forms", "Forms 16"}, {"Reports", "Reports 16"},
    {"Scripts", "Scripts 16"},
};

// The table's data source: every read goes to the controller's lists.
class FindModel : public QAbstractTableModel {
public:
    // The controller is also the QObject parent, so the model is deleted with it and needs no
    // delete of its own.
    explicit FindModel(DVFind* find)
        : QAbstractTableModel(find)
        , find_(find)
    {
    }
    void reload()
    {
        // The controller has already replaced its lists by now. The reset makes the table ask for
        // the row count again and drops the selection, so an old row number is not applied to a
        // new result.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : find_->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // For the Type column this is an image name, not text to show. It becomes the icon, and
        // kindTitle() turns it into the tooltip, e.g. "Query 16" into "Queries".
        const QString value = find_->tableViewObjectValue(column(index.column()), index.row());
        if (index.column() == 0) {
            if (role == Qt::DecorationRole)
                return QPixmap::fromImage(KTNamedImage::image(value));
            if (role == Qt::ToolTipRole)
                return kindTitle(value);
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return value;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return column(section);
        return {};
    }
    static QString column(int index) { return index == 0 ? QStringLiteral("Type") : QStringLiteral("Name"); }
    static QString kindTitle(const QString& image)
    {
        for (const Kind& k : kKinds)
            if (image == QLatin1String(k.image))
                return QString::fromLatin1(k.title);
        return {};
    }

private:
    DVFind* find_;
};

// The strip under the filter bar and the search field: the filter bar's own background, whole.
class FindBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        KTNamedImage::draw(painter, QStringLiteral("InspectBar"), QRectF(rect()));
        // A translucent dark line on the lowest pixel row, y = 29 at the bar's height of 30, sets
        // the strip off from the table.
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 60));
    }
};

}  // namespace

DVFind::DVFind(const QString& query, KTDatabase* database, QWidget* window, KTDocumentServices* document)
    : query_(query)
    , database_(database)
    , window_(window)
    , document_(document)
{
    // Must come first: the lines below use the view, filter bar and table made here.
    buildView();
    // Loaded: identify the view, fill the filter bar and list everything of every kind.
    view_->setIdentifier(QStringLiteral("Find"));
    view_->setController(this);
    // The slot is passed by name, so renaming filterButtonPressed() means changing this string as
    // well. "Backups" and "Users & Groups" have no entry in kKinds, so choosing either lists
    // nothing.
    filterBar_->addItemsWithTitles({QStringLiteral("All"), QStringLiteral("Tables"), QStringLiteral("Queries"),
                                    QStringLiteral("Forms"), QStringLiteral("Reports"), QStringLiteral("Scripts"),
                                    QStringLiteral("Backups"), QStringLiteral("Users & Groups")},
                                   "filterButtonPressed", this);
    connect(tableView_, &QTableView::doubleClicked, this, [this] { rowDoubleClicked(); });
    filterBar_->selectTitle(QStringLiteral("All"), 0);
}

DVFind::~DVFind()
{
    // view_ is a QPointer and reads as null if the view was destroyed earlier.
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVFind::buildView()
{
    auto* view = new DVIdentifiedView;
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The bar: kind filter on the left, the search text on the right, over one strip.
    auto* bar = new FindBar;
    bar->setFixedHeight(30);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 8, 0);
    barLayout->setSpacing(8);
    filterBar_ = new LRFilterBar;
    filterBar_->setFixedHeight(30);
    barLayout->addWidget(filterBar_, 1);
    searchField_ = new DVSearchFieldNoSelect;
    searchField_->setPlaceholderText(QStringLiteral("Object name"));
    searchField_->setFixedSize(200, 22);
    searchField_->setText(query_);
    barLayout->addWidget(searchField_, 0, Qt::AlignVCenter);
    // Connected after the initial setText(), so the starting query does not run update() before
    // the model and the filter titles exist.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    layout->addWidget(bar);

    model_ = new FindModel(this);
    tableView_ = new QTableView;
    tableView_->setModel(model_);
    tableView_->setObjectName(QStringLiteral("findResults"));
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setShowGrid(false);
    tableView_->setAlternatingRowColors(true);
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setIconSize(QSize(16, 16));
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setDefaultSectionSize(20);
    tableView_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableView_->horizontalHeader()->setHighlightSections(false);
    // Needs the model set above: a single section can be given a mode only once it exists, and the
    // model reports two columns even without rows.
    tableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    tableView_->horizontalHeader()->resizeSection(0, 44);
    tableView_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tableView_, 1);
    view_ = view;
}

void DVFind::setQuery(const QString& query)
{
    query_ = query;
    // Setting the field emits textChanged, which calls this method again; the comparison ends that
    // loop, since field and query are then equal. Typed text arrives here already equal and skips
    // the setText().
    if (searchField_ && searchField_->text() != query)
        searchField_->setText(query);
    update();
}

void DVFind::filterButtonPressed()
{
    update();
}

void DVFind::filterArray(const KTList& source, QStringList& into, const QString& searchingFor,
                         QStringList& secondaryDest, const QString& secondaryTypeString)
{
    // Searching for "ord" gives "*ord*", which matches "Orders"; an empty text gives "**", which
    // matches every name.
    const QString pattern = QLatin1Char('*') + searchingFor + QLatin1Char('*');
    for (const QVariant& element : source) {
        const QVariant candidate = element.metaType().id() == qMetaTypeId<KTDict>()
                                       ? element.value<KTDict>().value(QStringLiteral("Name"))
                                       : element;
        // Elements without a text name are passed over, adding to neither list.
        if (candidate.metaType().id() != QMetaType::QString)
            continue;
        const QString name = candidate.toString();
        if (DVIsCaseInsensitiveLike(name, pattern)) {
            // Both lists grow together, so one row number fits both.
            into << name;
            secondaryDest << secondaryTypeString;
        }
    }
}

void DVFind::update()
{
    mainArrayTypes_.clear();
    mainArrayNames_.clear();
    const QString chosen = filterBar_ ? filterBar_->getSelectedTitleInSegment(0) : QString();
    for (const Kind& kind : kKinds) {
        const QString title = QString::fromLatin1(kind.title);
        // With "Forms" chosen, only that entry of kKinds gets past this test. An empty choice
        // equals no title and leaves the result empty.
        if (chosen != QLatin1String("All") && chosen != title)
            continue;
        KTList source;
        if (title == QLatin1String("Tables"))
            source = database_ ? KTList::fromStrings(database_->tablesList()) : KTList();
        else if (document_ && title == QLatin1String("Queries"))
            source = document_->queries();
        else if (document_ && title == QLatin1String("Forms"))
            source = document_->forms();
        else if (document_ && title == QLatin1String("Reports"))
            source = document_->reports();
        else if (document_ && title == QLatin1String("Scripts"))
            source = document_->scripts();
        filterArray(source, mainArrayNames_, query_, mainArrayTypes_, QString::fromLatin1(kind.image));
    }
    if (model_)
        static_cast<FindModel*>(model_)->reload();
}

QString DVFind::tableViewObjectValue(const QString& column, int row) const
{
    // Answers a row outside the current result with a null text instead of letting at() run out of
    // range.
    if (row < 0 || row >= mainArrayNames_.size())
        return QString();
    if (column == QLatin1String("Type"))
        return mainArrayTypes_.at(row);
    if (column == QLatin1String("Name"))
        return mainArrayNames_.at(row);
    return QStringLiteral("");
}

void DVFind::rowDoubleClicked()
{
    // Goes by the selection, not the clicked index; with single row selection there is at most one
    // row.
    const QModelIndexList selected = tableView_ ? tableView_->selectionModel()->selectedRows() : QModelIndexList();
    if (selected.isEmpty() || !document_)
        return;
    const int row = selected.first().row();
    // value() gives an empty text for a row out of range, which matches no branch below, so
    // nothing opens.
    const QString image = mainArrayTypes_.value(row);
    const QString name = mainArrayNames_.value(row);
    if (image == QLatin1String("Tables 16"))
        document_->switchToTableEditView(name);
    else if (image == QLatin1String("Query 16"))
        document_->switchToQueryView(name);
    else if (image == QLatin1String("Forms 16"))
        document_->switchToFormDataView(name);
    else if (image == QLatin1String("Reports 16"))
        document_->switchToReportView(name);
    else if (image == QLatin1String("Scripts 16"))
        document_->switchToScriptView(name);
}

void DVFind::registerWithTabs()
{
    // The request's name becomes the initial search text of the new tab.
    DVTabControllerFactory::registerMaker(QStringLiteral("DVFind"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVFind(r.name, r.database, r.window, KTDocumentServices::of(r.document));
    });
}
