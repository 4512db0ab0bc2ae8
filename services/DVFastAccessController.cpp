/*
 * Builds the content of the fast-access sheet, places the sheet over the document window and opens
 * the object whose row is chosen. The list model holds no rows: each count and each text goes
 * through the controller to names(), which reads the document again, so the list follows the
 * document but needs reloadList() to make the view ask anew. The mode number picks the title, the
 * icon, the source of the names and the method that opens them. The content widget owns the
 * controller, so replacing the content in the window also ends the controller.
 */
#include "services/DVFastAccessController.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "services/DVFastAccessWindow.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by mode, so the order must match the cases in names() and editRow(). Slot 0 is a filler;
// kindTitle() does not read it.
const char* const kTitles[] = {"", "Tables", "Queries", "Forms", "Reports", "Scripts"};

// The list's rows, asked of the controller every time.
class FastAccessModel : public QAbstractListModel {
public:
    FastAccessModel(DVFastAccessController* controller, QObject* parent)
        : QAbstractListModel(parent)
        , controller_(controller)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : controller_->numberOfRowsInTableView();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return controller_->tableViewObjectValue(index.row());
        // The title doubles as the first part of the image name, so mode 2 asks for "Queries
        // small". Without a kind there is no icon.
        if (role == Qt::DecorationRole && !controller_->kindTitle().isEmpty())
            return KTImage::icon(controller_->kindTitle() + QStringLiteral(" small"));
        return QVariant();
    }
    void reload()
    {
        // Nothing is cached here, so the reset has no data to swap; it makes the view count and
        // read the rows again and drops its selection.
        beginResetModel();
        endResetModel();
    }

private:
    DVFastAccessController* controller_;
};

}  // namespace

DVFastAccessController::DVFastAccessController(DVFastAccessWindow* window, KTDocumentServices* document, int mode)
    : window_(window)
    , document_(document)
    , database_(document ? document->database() : nullptr)
    , mode_(mode)
{
    QWidget* parentWindow = document ? document->mainWindow() : nullptr;

    // The sheet's content.
    mainContentView_ = new QWidget;
    mainContentView_->setObjectName(QStringLiteral("mainContentView"));
    // Hands ownership to the content: when the window frees this widget, the controller goes with
    // it.
    setParent(mainContentView_);
    auto* layout = new QVBoxLayout(mainContentView_);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* heading = new QLabel(kindTitle().isEmpty() ? QStringLiteral("Fast Access") : kindTitle());
    heading->setObjectName(QStringLiteral("heading"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    heading->setFont(bold);
    heading->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(heading);

    tableView_ = new QListView;
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setIconSize(QSize(16, 16));
    tableView_->setStyleSheet(QStringLiteral(
        "QListView { background: rgba(255,255,255,18); color: rgb(240,240,240); border-radius: 5px; outline: 0; }"
        "QListView::item { padding: 3px 6px; }"
        "QListView::item:selected { background: rgb(56,117,215); color: white; }"
        "QListView::item:hover:!selected { background: rgba(255,255,255,30); }"));
    // The view owns the model, and the model keeps a plain pointer to this controller, through
    // which it answers every query.
    tableView_->setModel(new FastAccessModel(this, tableView_));
    // A stored object's name may be megabytes long: a row draws and is measured by what shows.
    tableView_->setItemDelegate(new KTShownTextDelegate(tableView_));
    layout->addWidget(tableView_, 1);
    const QString empty = mode_ >= 1 && mode_ <= 5
        ? QStringLiteral("No %1").arg(kindTitle().toLower())
        : QStringLiteral("Fast access lists the objects of the kind the window shows: open a table, query, "
                         "form, report or script first.");
    // The label lies on the viewport instead of in the layout, so it covers the empty list without
    // taking room from it.
    emptyLabel_ = new QLabel(empty, tableView_->viewport());
    emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); background: transparent;"));
    // Fits the size set below: 280 less two margins of 14 leaves a list 252 wide, and 8 + 236 + 8
    // fills that.
    emptyLabel_->setGeometry(8, 8, 236, 80);

    auto* footer = new QHBoxLayout;
    auto* hint = new QLabel(mode_ == 1 ? QStringLiteral("Alt-click opens the design") : QString());
    hint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    footer->addWidget(hint, 1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("doneButton"));
    done->setDefault(true);
    done->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,40); border: 1px solid rgba(255,255,255,90);"
        " border-radius: 4px; padding: 3px 16px; }"
        "QPushButton:pressed { background: rgba(255,255,255,80); }"));
    footer->addWidget(done);
    layout->addLayout(footer);

    // Clicks open at once, single or double.
    QObject::connect(tableView_, &QAbstractItemView::clicked, this, [this] { editRow(); });
    // Enter on a row sends activated without a click, so the keyboard needs this second
    // connection.
    QObject::connect(tableView_, &QAbstractItemView::activated, this, [this] { editRow(); });

    // Without a window the widgets exist, but Done is not connected and nothing is shown.
    if (!window_)
        return;
    QObject::connect(done, &QPushButton::clicked, window_, &QDialog::accept);
    // Frees the content shown before, together with the controller that belongs to it.
    window_->setContentView(mainContentView_);
    // Runs after the model and the empty label exist, since it touches both.
    reloadList();

    // Begin as a sheet on the document's window: modal to that window only, at its top edge.
    if (parentWindow && window_->parentWidget() != parentWindow)
        window_->setParent(parentWindow, window_->windowFlags());
    window_->setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
    // The size comes before the move because centring uses the sheet's width: over a window 1000
    // wide the left edge lies (1000 - 280) / 2 = 360 in. The top edge sits under the top bar of a
    // DVDocumentWindow, or at 0 for another window type.
    window_->resize(280, 340);
    if (parentWindow) {
        const int top = qobject_cast<DVDocumentWindow*>(parentWindow)
            ? qobject_cast<DVDocumentWindow*>(parentWindow)->topBarHeight()
            : 0;
        const QPoint origin = parentWindow->mapToGlobal(QPoint((parentWindow->width() - window_->width()) / 2, top));
        window_->move(origin);
    }
    window_->open();
    tableView_->setFocus();
}

DVFastAccessWindow* DVFastAccessController::window() const { return window_; }
KTDocumentServices* DVFastAccessController::document() const { return document_; }

QString DVFastAccessController::kindTitle() const
{
    return mode_ >= 1 && mode_ <= 5 ? QString::fromLatin1(kTitles[mode_]) : QString();
}

QStringList DVFastAccessController::names() const
{
    // The later calls in this class rely on this check: without a document there are no names, so
    // no row can be opened.
    if (!document_)
        return {};
    KTList list;
    switch (mode_) {
    case 1: {
        QStringList tables;
        if (database_)
            for (const QString& name : database_->tablesList())
                tables << DVRemoveUnderlines(name);
        return tables;
    }
    case 2:
        list = document_->queries();
        break;
    case 3:
        list = document_->forms();
        break;
    case 4:
        list = document_->reports();
        break;
    case 5:
        list = document_->scripts();
        break;
    default:
        return {};
    }
    QStringList result;
    // Keeps the record order, because a row number is the link between the list and the name.
    for (const KTDict& record : list.dicts())
        result << record.string(QStringLiteral("Name"));
    return result;
}

int DVFastAccessController::numberOfRowsInTableView() const { return int(names().count()); }

QString DVFastAccessController::tableViewObjectValue(int row) const
{
    const QStringList all = names();
    // A row beyond the end can occur when the document has lost objects since the view last
    // counted; it reads as an empty name, which editRow() ignores.
    return row >= 0 && row < all.count() ? all.at(row) : QString();
}

void DVFastAccessController::reloadList()
{
    // The cast holds because the constructor gives the view a FastAccessModel; a proxy model in
    // between would break it.
    static_cast<FastAccessModel*>(tableView_->model())->reload();
    emptyLabel_->setVisible(numberOfRowsInTableView() == 0);
}

// Works from the list's selection and ignores the sender, so both signals and a direct call act
// alike. The name is read from the document at this moment, not from what the row last displayed.
void DVFastAccessController::editRow(QObject*)
{
    if (!document_ || !tableView_->selectionModel())
        return;
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const QString name = tableViewObjectValue(rows.first().row());
    if (name.isEmpty())
        return;
    switch (mode_) {
    case 1:
        // Alt is looked up when the row opens, so it must be down at the click itself.
        if (KTEnvironment::modifiers() & Qt::AltModifier)
            document_->switchToTableDesignView(name);
        else
            document_->switchToTableEditView(name);
        break;
    case 2:
        document_->switchToQueryView(name);
        break;
    case 3:
        document_->switchToFormDataView(name);
        break;
    case 4:
        document_->switchToReportView(name);
        break;
    case 5:
        document_->switchToScriptView(name);
        break;
    default:
        break;
    }
}
