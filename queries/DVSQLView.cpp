#include "queries/DVSQLView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTModalAlert.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"

#include <QDialog>
#include <QKeySequence>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCompletelySure = QStringLiteral("Completely Sure");
const QString kTakeMeOut = QStringLiteral("Take me out of this death trap!");
}  // namespace

void DVSQLView::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVSQLView"), [](const DVTabControllerRequest& r) -> QObject* {
        if (r.mini)
            return openCommandSheet(r.database, r.window, r.document);
        return new DVSQLView(r.database, r.window, false, r.document);
    });
}

DVSQLView* DVSQLView::openCommandSheet(KTDatabase* database, QWidget* window, QObject* document)
{
    return new DVSQLView(database, window, true, document);
}

DVSQLView::DVSQLView(KTDatabase* database, QWidget* window, bool mini, QObject* document)
    : database_(database), window_(window), document_(document), isMini_(mini)
{
    if (database_)
        runner_.setDatabase(database_);
    if (isMini_)
        buildMini();
    else
        buildTab();
    awakeFromNib();
}

DVSQLView::~DVSQLView()
{
    runner_.clear();

    DVIdentifiedView::deleteUnplacedView(this, view_);
    if (miniWindow_)
        miniWindow_->deleteLater();
}

void DVSQLView::buildTab()
{
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("sqlView"));
    view_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, view);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 8, 8, 4);
    textView_ = new QPlainTextEdit(top);
    textView_->setObjectName(QStringLiteral("textView"));
    textView_->setPlaceholderText(QStringLiteral("SELECT * FROM ..."));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    textView_->setFont(mono);
    topLayout->addWidget(textView_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    executeButton_ = new QPushButton(QStringLiteral("Execute"), top);
    executeButton_->setObjectName(QStringLiteral("executeButton"));
    executeButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(executeButton_, &QPushButton::clicked, this, &DVSQLView::execute);
    buttons->addWidget(executeButton_);
    topLayout->addLayout(buttons);
    tableView_ = new QTableView(splitter);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setWordWrap(true);
    tableView_->setAlternatingRowColors(true);
    tableView_->verticalHeader()->setDefaultSectionSize(18);
    tableView_->horizontalHeader()->setStretchLastSection(true);
    splitter->addWidget(top);
    splitter->addWidget(tableView_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);
}

void DVSQLView::buildMini()
{
    miniWindow_ = new QDialog(window_);
    miniWindow_->setObjectName(QStringLiteral("miniWindow"));
    miniWindow_->setWindowTitle(QStringLiteral("Run SQL Command"));
    miniWindow_->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(miniWindow_);
    layout->addWidget(new QLabel(QStringLiteral("SQL command:"), miniWindow_));
    miniTextField_ = new QLineEdit(miniWindow_);
    miniTextField_->setObjectName(QStringLiteral("miniTextField"));
    miniTextField_->setMinimumWidth(380);
    layout->addWidget(miniTextField_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), miniWindow_);
    cancel->setObjectName(QStringLiteral("miniCancelButton"));
    auto* ok = new QPushButton(QStringLiteral("OK"), miniWindow_);
    ok->setObjectName(QStringLiteral("miniOKButton"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DVSQLView::miniOKButton);
    connect(cancel, &QPushButton::clicked, this, &DVSQLView::miniCancelButton);
    connect(miniWindow_.data(), &QDialog::rejected, this, [this] {
        if (miniWindow_ && miniWindow_->isVisible())
            miniCancelButton();
    });
}

void DVSQLView::awakeFromNib()
{
    QMessageBox* warning = showAlert(QStringLiteral("Warning - unsupported feature"),
                                     QStringLiteral("SQL View is an unsupported development feature. Use at your own risk."),
                                     {QStringLiteral("OK")});
    if (view_) {
        view_->setIdentifier(DVTabType::SQL);
        view_->setController(this);
        tableView_->setModel(this);
        rebuildColumns();
    }
    if (isMini_)
        connect(warning, &QDialog::finished, this, [this] {
            if (miniWindow_)
                miniWindow_->open();
        });
}

QMessageBox* DVSQLView::showAlert(const QString& message, const QString& informative, const QStringList& buttons)
{
    QWidget* parent = window_ ? window_.data() : (view_ ? view_->window() : nullptr);
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, parent);
    // The database's messages are shown as they are: never read as markup or as a format.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0)
            box->setDefaultButton(b);
    }
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    KTModalAlert::styleAlert(box);
    alert_ = box;
    box->open();
    return box;
}

void DVSQLView::cleanUp()
{
    // Nothing stays half read while another tab works on the database.
    runner_.finish();
    if (database_)
        database_->save();
}

bool DVSQLView::looksLikeSelect(const QString& text)
{
    return text.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

void DVSQLView::execute()
{
    if (!textView_)
        return;
    const QString text = textView_->toPlainText();
    if (looksLikeSelect(text)) {
        run(text);
        return;
    }
    QMessageBox* box = showAlert(
        QStringLiteral("Are you sure you know what you are doing?"),
        QStringLiteral("This query doesn't seem to be a SELECT statement. It will probably corrupt your database so I "
                       "hope that's what you want."),
        {kCompletelySure, kTakeMeOut});
    connect(box, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) { alertDidEnd(button->text()); });
}

void DVSQLView::alertDidEnd(const QString& answer)
{
    if (answer == kCompletelySure && textView_)
        run(textView_->toPlainText());
}

void DVSQLView::run(const QString& sql)
{
    beginResetModel();
    runner_.run(sql);
    shownRows_ = runner_.rowCount();
    endResetModel();
    rebuildColumns();
    if (runner_.changedData())
        if (KTDocumentServices* document = KTDocumentServices::of(document_) ? KTDocumentServices::of(document_)
                                                                             : KTDocumentServices::forWindow(window_))
            document->setChanged(true);
    if (runner_.lastErrorCode() != 0)
        showAlert(QStringLiteral("There was an error when executing the query"), runner_.lastError(), {QStringLiteral("OK")});
    if (database_)
        database_->save();
}

void DVSQLView::rebuildColumns()
{
    beginResetModel();
    shownRows_ = runner_.rowCount();
    columns_ = runner_.hasResult() && !runner_.columnNames().isEmpty() ? runner_.columnNames() : QStringList{QString()};
    endResetModel();
    if (!tableView_)
        return;
    QHeaderView* header = tableView_->horizontalHeader();
    header->setStretchLastSection(true);
    for (int c = 0; c < columns_.size(); ++c)
        header->resizeSection(c, std::max(header->sectionSizeHint(c), 40));
    tableView_->viewport()->update();
}

void DVSQLView::miniOKButton()
{
    const QString text = miniTextField_ ? miniTextField_->text() : QString();
    if (miniWindow_) {
        miniWindow_->hide();
        miniWindow_->deleteLater();
    }
    if (!text.isEmpty()) {
        runner_.run(text);
        if (runner_.changedData())
            if (KTDocumentServices* document = KTDocumentServices::forWindow(window_))
                document->setChanged(true);
        runner_.clear();
    }
    deleteLater();
}

void DVSQLView::miniCancelButton()
{
    if (miniWindow_) {
        miniWindow_->hide();
        miniWindow_->deleteLater();
    }
    deleteLater();
}

int DVSQLView::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows_;
}

int DVSQLView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DVSQLView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    return runner_.value(index.row(), index.column());
}

QVariant DVSQLView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return columns_.value(section);
}

bool DVSQLView::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && runner_.canFetchMore();
}

void DVSQLView::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !runner_.canFetchMore())
        return;
    // SQLite is asked for the rows first; the grid learns of them as they are counted in.
    runner_.fetchMore();
    const int added = runner_.rowCount() - shownRows_;
    if (added <= 0)
        return;
    beginInsertRows(QModelIndex(), shownRows_, shownRows_ + added - 1);
    shownRows_ += added;
    endInsertRows();
}
