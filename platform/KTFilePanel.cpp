#include "platform/KTFilePanel.h"

#include "platform/KTEnvironment.h"
#include "platform/KTFileStamp.h"
#include "platform/KTFileSystem.h"
#include "platform/KTModalAlert.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <functional>

namespace {

const char* const kRulesProperty = "ktFilePanelRules";

QIcon documentIcon()
{
    static const QIcon icon(QStringLiteral(":/images/Kelto.svg"));
    return icon;
}

bool hasExtension(const QString& name, const QStringList& extensions)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && extensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

// The panel's view of a folder: a package shows as a document (its icon and kind, and nothing can
// be dropped into it); where the panel does not take it, it stands dimmed and cannot be selected.
//
// Qt's file model changes under the panel from its own thread's answers (a folder made, renamed or
// removed, in the panel or by another program), and can list a row for an entry it no longer
// holds, or leave an index in a view on an entry it has deleted: such an index is never handed to
// the file model, nor given out.
class PackageModel : public QIdentityProxyModel {
public:
    PackageModel(QFileSystemModel* files, std::function<QStringList()> extensions, std::function<bool(const QString&)> takes,
                  QObject* parent)
        : QIdentityProxyModel(parent)
        , files_(files)
        , extensions_(std::move(extensions))
        , takes_(std::move(takes))
    {
        // The entries a removal deletes are gone until the same address is listed again.
        connect(files, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& parent, int first, int last) {
            if (!holds(parent))
                return;
            for (int row = first; row <= last; ++row)
                gone_.insert(files_->index(row, 0, parent).internalPointer());
        });
        connect(files, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (gone_.isEmpty() || !holds(parent))
                return;
            for (int row = first; row <= last; ++row)
                gone_.remove(files_->index(row, 0, parent).internalPointer());
        });
        connect(files, &QAbstractItemModel::modelReset, this, [this] { gone_.clear(); });
        // A folder made or renamed in the panel onto the name of an entry another program has just
        // removed, before the file model heard of it, is listed twice by the model, and stays so.
        // Its list is then made anew from the entries it holds (a sort forced by setting its name
        // filters again).
        connect(files, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (first != last || !holds(parent))
                return;
            const QModelIndex made = files_->index(first, 0, parent);
            if (made.isValid() && holds(made))
                listOnce(parent, files_->fileName(made));
        });
        connect(files, &QFileSystemModel::fileRenamed, this,
                [this](const QString& path, const QString&, const QString& name) { listOnce(files_->index(path), name); });
    }

    // The file model holds the entry of the index (of this model): the root, or an entry it lists.
    bool held(const QModelIndex& index) const { return !index.isValid() || holds(mapToSource(index)); }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (!held(parent))
            return {};
        const QModelIndex found = QIdentityProxyModel::index(row, column, parent);
        return held(found) ? found : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        return held(child) ? QIdentityProxyModel::parent(child) : QModelIndex();
    }
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override
    {
        return held(index) ? QIdentityProxyModel::sibling(row, column, index) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override { return held(parent) ? QIdentityProxyModel::rowCount(parent) : 0; }
    bool hasChildren(const QModelIndex& parent) const override
    {
        return held(parent) && QIdentityProxyModel::hasChildren(parent);
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        return held(parent) && QIdentityProxyModel::canFetchMore(parent);
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (held(parent))
            QIdentityProxyModel::fetchMore(parent);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        return held(index) && QIdentityProxyModel::setData(index, value, role);
    }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QModelIndexList kept;
        for (const QModelIndex& index : indexes)
            if (index.isValid() && held(index))
                kept.append(index);
        return kept.isEmpty() ? nullptr : QIdentityProxyModel::mimeData(kept);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!held(index))
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        if (!isPackage(index))
            return flags;
        flags &= ~Qt::ItemIsDropEnabled;
        if (!takes_(files_->filePath(mapToSource(index))))
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return flags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!held(index))
            return {};
        if (index.isValid() && (role == Qt::DecorationRole || role == Qt::DisplayRole) && isPackage(index)) {
            if (index.column() == 0 && role == Qt::DecorationRole)
                return documentIcon();
            if (index.column() == 2 && role == Qt::DisplayRole)
                return KTFilePanel::packageKindText();
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool isPackage(const QModelIndex& index) const
    {
        if (!index.isValid() || !held(index))
            return false;
        const QModelIndex source = mapToSource(index).siblingAtColumn(0);
        return hasExtension(files_->fileName(source), extensions_()) && files_->isDir(source);
    }

private:
    void listOnce(const QModelIndex& parent, const QString& name)
    {
        if (name.isEmpty() || !holds(parent))
            return;
        int listed = 0;
        const int rows = files_->rowCount(parent);
        for (int row = 0; row < rows && listed < 2; ++row) {
            const QModelIndex entry = files_->index(row, 0, parent);
            if (entry.isValid() && holds(entry) && files_->fileName(entry) == name)
                ++listed;
        }
        if (listed > 1)
            files_->setNameFilters(files_->nameFilters());
    }

    // An index of the file model: the root, or an entry it still holds.
    bool holds(const QModelIndex& source) const
    {
        return !source.isValid() || (source.internalPointer() && !gone_.contains(source.internalPointer()));
    }

    QFileSystemModel* files_;
    std::function<QStringList()> extensions_;
    std::function<bool(const QString&)> takes_;
    QSet<const void*> gone_;
};

// Makes each file panel that Qt shows follow the rules as it shows (not before: a panel of the
// program's own is only one once its construction has ended).
class Adopter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* panel = qobject_cast<QFileDialog*>(watched))
                KTFilePanel::adopt(panel);
        return false;
    }
};

}  // namespace

// The rules of one panel (see the header): its model, the guards of its views and of moving
// about, and the judgement of what is chosen.
class KTFilePanel::Rules : public QObject {
public:
    // qtAccept: the panel's own acceptance, for a choice these rules leave to it.
    Rules(QFileDialog* panel, std::function<void()> qtAccept, bool reroute)
        : QObject(panel)
        , panel_(panel)
        , qtAccept_(std::move(qtAccept))
    {
        panel->setProperty(kRulesProperty, true);
        files_ = panel->findChild<QFileSystemModel*>();
        name_ = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        buttons_ = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        for (const char* view : {"listView", "treeView"})
            if (auto* found = panel->findChild<QAbstractItemView*>(QLatin1String(view)))
                views_.append(found);
        if (!files_ || !name_ || !buttons_ || views_.isEmpty())
            return;  // not Qt's own panel: nothing to guard
        if (!panel->proxyModel()) {
            packages_ = new PackageModel(
                files_, [this] { return extensions(); }, [this](const QString& path) { return takes(path); }, panel);
            panel->setProxyModel(packages_);
        }
        for (QAbstractItemView* view : std::as_const(views_)) {
            viewports_.append(view->viewport());
            view->installEventFilter(this);
            view->viewport()->installEventFilter(this);
        }
        QItemSelectionModel* selection = views_.first()->selectionModel();
        connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
        connect(selection, &QItemSelectionModel::currentChanged, this, [this] { updateButton(); });
        connect(name_, &QLineEdit::textChanged, this, [this] { updateButton(); });
        // Wherever the panel went (the sidebar, the history, the folder pop-up, a typed folder),
        // it comes back out of a package once that turn has ended.
        connect(files_, &QFileSystemModel::rootPathChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { leavePackage(); }); });
        connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
            chosen_ = files;
            // What the person agreed to replace is the file as the question showed it; a name
            // chosen without a question is looked at as it is chosen.
            if (files.value(0) != askedPath_)
                chosenStamp_ = KTFileStamp::ofPath(files.value(0));
        });
        panel->installEventFilter(this);
        if (reroute) {
            // A panel made elsewhere: its button and Return come here first.
            QObject::disconnect(buttons_, SIGNAL(accepted()), panel, nullptr);
            QObject::disconnect(name_, SIGNAL(returnPressed()), panel, nullptr);
            connect(buttons_, &QDialogButtonBox::accepted, this, [this] { accept(); });
            connect(name_, &QLineEdit::returnPressed, this, [this] { accept(); });
        }
        guarding_ = true;
    }

    QString documentExtension;
    QStringList chosen() const { return chosen_; }
    KTFileStamp chosenStamp() const { return chosenStamp_; }

    QStringList extensions() const
    {
        QStringList list = KTFileSystem::documentPackageExtensions();
        if (!documentExtension.isEmpty() && !list.contains(documentExtension, Qt::CaseInsensitive))
            list << documentExtension;
        return list;
    }

    // The panel takes the package as its choice (a panel of its documents, not of folders).
    bool takes(const QString& package) const
    {
        return standing() && !documentExtension.isEmpty() && panel_->fileMode() != QFileDialog::Directory
            && QFileInfo(package).suffix().compare(documentExtension, Qt::CaseInsensitive) == 0;
    }

    // The panel's Open, Save or Choose: judged here first.
    void accept()
    {
        askedPath_.clear();
        if (!guarding_) {
            qtAccept_();
            return;
        }
        // The Return that ends the naming of a folder (New Folder, a rename) names it, and no
        // more: Qt would otherwise take it for the panel's button too, or for a double click on
        // the folder, and enter the folder as it is renamed, the panel then standing in a folder
        // gone by that name (where its New Folder reads an entry the file model has dropped).
        if (namingInView())
            return;
        const QStringList files = panel_->selectedFiles();
        if (files.isEmpty() || name_->text() == QLatin1String("..")) {
            qtAccept_();
            return;
        }
        const bool save = panel_->acceptMode() == QFileDialog::AcceptSave;
        const QStringList packages = extensions();
        QStringList choice;
        bool anyPackage = false;
        for (const QString& file : files) {
            const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
            const QString package = KTFileSystem::packageAround(path, packages);
            if (package.isEmpty()) {
                choice << file;
                continue;
            }
            anyPackage = true;
            const bool inside = QDir::cleanPath(package) != path
                && QFileInfo(path).canonicalFilePath() != QFileInfo(package).canonicalFilePath();
            if (!takes(package) || (inside && save)) {
                refuse(inside ? path : package, inside ? package : QString());
                return;
            }
            choice << package;
        }
        const bool replaces = save && !panel_->testOption(QFileDialog::DontConfirmOverwrite) && choice.size() == 1
            && QFileInfo::exists(choice.first()) && (anyPackage || !QFileInfo(choice.first()).isDir());
        if (!anyPackage && !replaces) {
            qtAccept_();
            return;
        }
        if (replaces)
            askToReplace(choice);
        else
            finish(choice);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel_) {
            if (event->type() == QEvent::Show)
                leavePackage();
            return false;
        }
        // Only the events that choose: the views may be going meanwhile (their pointers are
        // compared, never used, until the event is one of those).
        if (event->type() != QEvent::MouseButtonDblClick && event->type() != QEvent::KeyPress)
            return false;
        QAbstractItemView* view = nullptr;
        for (qsizetype i = 0; i < views_.size(); ++i)
            if (watched == views_.at(i) || watched == viewports_.at(i))
                view = views_.at(i);
        if (!view)
            return false;
        // A package never opens as a folder: a double click or Return chooses it where the panel
        // takes it, and does nothing anywhere else.
        QModelIndex index;
        if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport())
            index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress && watched == view) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            // The Return that ends the naming of a folder, passed on by its editor: the name is
            // taken, and the folder is neither entered nor chosen (see accept()).
            if (namingInView())
                return true;
            index = view->currentIndex();
        }
        if (!index.isValid())
            return false;
        const QString path = pathOf(index);
        if (path.isEmpty() || KTFileSystem::packageAround(path, extensions()) != QDir::cleanPath(path))
            return false;
        if (!takes(path)) {
            KTEnvironment::beep();
            return true;
        }
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        name_->setText(QFileInfo(path).fileName());
        accept();
        return true;
    }

private:
    // A folder's name is being typed in one of the views (its editor has the focus).
    bool namingInView() const
    {
        const QWidget* focus = QApplication::focusWidget();
        for (const QAbstractItemView* view : views_)
            if (focus && view->viewport()->isAncestorOf(focus))
                return true;
        return false;
    }

    // The panel is still a file panel: while it is destroyed (its views going after its own
    // part), its views still ask the model and signal their selection, and nothing of the
    // panel may be used then.
    bool standing() const { return qobject_cast<const QFileDialog*>(static_cast<const QObject*>(panel_)) != nullptr; }

    QString pathOf(const QModelIndex& index) const
    {
        const QAbstractProxyModel* proxy = panel_->proxyModel();
        if (packages_ && proxy == packages_ && !packages_->held(index))
            return QString();  // an entry the file model no longer holds
        return files_->filePath(proxy && index.model() == proxy ? proxy->mapToSource(index) : index);
    }

    QPushButton* acceptButton() const
    {
        return buttons_->button(panel_->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    }

    // A selected package is named in the name field, as a selected file is.
    void selectionChanged()
    {
        if (!standing())
            return;
        if (panel_->fileMode() == QFileDialog::Directory) {
            updateButton();
            return;
        }
        QStringList names;
        bool anyPackage = false;
        for (const QModelIndex& index : views_.first()->selectionModel()->selectedRows()) {
            const QString path = pathOf(index);
            if (path.isEmpty())
                continue;
            const QFileInfo info(path);
            if (hasExtension(info.fileName(), extensions()) && info.isDir()) {
                anyPackage = true;
                names << info.fileName();
            } else if (!info.isDir()) {
                names << info.fileName();
            }
        }
        if (anyPackage && !name_->hasFocus()) {
            if (names.size() > 1)
                for (QString& n : names)
                    n = QLatin1Char('"') + n + QLatin1Char('"');
            name_->setText(names.join(QLatin1Char(' ')));
        }
        updateButton();
    }

    // The panel's button says what it does with a package: Open or Save, never the Open that
    // enters a folder.
    void updateButton()
    {
        if (!standing())
            return;
        QPushButton* button = acceptButton();
        if (!button)
            return;
        for (const QString& file : panel_->selectedFiles()) {
            if (KTFileSystem::packageAround(file, extensions()).isEmpty())
                continue;
            const QString label = panel_->acceptMode() == QFileDialog::AcceptSave
                ? QFileDialog::tr("&Save")
                : panel_->fileMode() == QFileDialog::Directory ? QFileDialog::tr("&Choose") : QFileDialog::tr("&Open");
            button->setText(label);
            return;
        }
    }

    // Out of a package the panel came into, to the folder that holds it (the package selected
    // where the panel takes it).
    void leavePackage()
    {
        if (!standing())
            return;
        const QString package = KTFileSystem::packageAround(panel_->directory().absolutePath(), extensions());
        if (package.isEmpty())
            return;
        panel_->setDirectory(QFileInfo(package).absolutePath());
        if (!takes(package))
            return;
        const QAbstractProxyModel* proxy = panel_->proxyModel();
        const QModelIndex source = files_->index(package);
        if (source.isValid() && proxy)
            views_.first()->selectionModel()->select(proxy->mapFromSource(source),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        name_->setText(QFileInfo(package).fileName());
    }

    QMessageBox* sheet(const QString& name, const QString& text, const QString& informative)
    {
        auto* box = new QMessageBox(QMessageBox::Warning, panel_->windowTitle(), text, QMessageBox::NoButton, panel_);
        box->setObjectName(name);
        box->setInformativeText(informative);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        return box;
    }

    // What the panel does not take: a package (or a path inside one) told in words on the panel.
    void refuse(const QString& path, const QString& package)
    {
        QString text;
        QString informative;
        if (!package.isEmpty()) {
            text = QStringLiteral("“%1” lies inside the document “%2”.").arg(QFileInfo(path).fileName(), QFileInfo(package).fileName());
            informative = QStringLiteral("Nothing is chosen or saved inside a document. Choose a place outside it.");
        } else {
            text = QStringLiteral("“%1” is a document.").arg(QFileInfo(path).fileName());
            informative = panel_->fileMode() == QFileDialog::Directory
                ? QStringLiteral("A document is not a folder to put anything in. Choose another folder.")
                : panel_->acceptMode() == QFileDialog::AcceptSave
                ? QStringLiteral("Nothing is written in its place or inside it here. Choose another name.")
                : QStringLiteral("A document is not opened here. Choose another file.");
        }
        QMessageBox* box = sheet(KTFilePanel::refusalName(), text, informative);
        box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        KTModalAlert::styleAlert(box);
        box->open();
    }

    // A save onto what exists asks first; Replace then chooses it.
    void askToReplace(const QStringList& choice)
    {
        const QFileInfo target(choice.first());
        const bool document = target.isDir();
        QMessageBox* box = sheet(KTFilePanel::replaceQuestionName(),
                                 QStringLiteral("“%1” already exists. Do you want to replace it?").arg(target.fileName()),
                                 QStringLiteral("A %1 with the same name already exists in the folder “%2”. Replacing it "
                                                "overwrites its current contents.")
                                     .arg(document ? QStringLiteral("document") : QStringLiteral("file"),
                                          QDir::toNativeSeparators(target.absolutePath())));
        QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        connect(box, &QMessageBox::finished, this, [this, box, replace, choice] {
            if (box->clickedButton() == replace)
                finish(choice);
        });
        KTModalAlert::styleAlert(box);
        // Replace agrees to replace the file as it is while the question shows, nothing written
        // after: its look is taken now.
        askedPath_ = choice.first();
        chosenStamp_ = KTFileStamp::ofPath(askedPath_);
        box->open();
    }

    void finish(const QStringList& choice)
    {
        emit panel_->filesSelected(choice);
        if (choice.size() == 1)
            emit panel_->fileSelected(choice.first());
        static_cast<QDialog*>(panel_)->QDialog::accept();
    }

    QFileDialog* panel_;
    std::function<void()> qtAccept_;
    QFileSystemModel* files_ = nullptr;
    QPointer<PackageModel> packages_;
    QLineEdit* name_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QList<QAbstractItemView*> views_;
    QList<QObject*> viewports_;
    QStringList chosen_;
    QString askedPath_;
    KTFileStamp chosenStamp_;
    bool guarding_ = false;
};

KTFilePanel::KTFilePanel(QWidget* parent, const QString& title, Kind kind, const QString& directory)
    : QFileDialog(parent, title)
{
    // Qt's own panel: the native one of a desktop knows nothing of packages.
    setOption(QFileDialog::DontUseNativeDialog);
    switch (kind) {
    case OpenFile:
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        break;
    case OpenFiles:
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFiles);
        break;
    case SaveFile:
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        break;
    case ChooseFolder:
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    rules_ = new Rules(this, [this] { QFileDialog::accept(); }, false);
    if (!directory.isEmpty())
        setDirectory(directory);
}

void KTFilePanel::setDocumentExtension(const QString& extension)
{
    rules_->documentExtension = extension;
    // The packages of that extension are choices now: drawn anew.
    for (auto* view : findChildren<QAbstractItemView*>())
        view->viewport()->update();
}

QString KTFilePanel::documentExtension() const { return rules_->documentExtension; }

QStringList KTFilePanel::chosenPaths() const { return rules_->chosen(); }

KTFileStamp KTFilePanel::chosenStamp() const { return rules_->chosenStamp(); }

void KTFilePanel::accept() { rules_->accept(); }

void KTFilePanel::adopt(QFileDialog* panel)
{
    if (!panel || panel->property(kRulesProperty).toBool())
        return;
    // Its own acceptance, as a dialog's (QFileDialog keeps its override protected).
    new Rules(panel, [panel] { static_cast<QDialog*>(panel)->accept(); }, true);
}

bool KTFilePanel::refusesWriting(const QString& path, QWidget* parent)
{
    if (path.isEmpty())
        return false;
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString package = KTFileSystem::packageAround(cleaned);
    if (package.isEmpty())
        return false;
    const bool inside = QDir::cleanPath(package) != cleaned;
    auto* box = new QMessageBox(QMessageBox::Warning, QString(),
                                inside ? QStringLiteral("“%1” lies inside the document “%2”.")
                                             .arg(QFileInfo(cleaned).fileName(), QFileInfo(package).fileName())
                                       : QStringLiteral("“%1” is a document.").arg(QFileInfo(cleaned).fileName()),
                                QMessageBox::NoButton, parent);
    box->setObjectName(refusalName());
    box->setInformativeText(inside ? QStringLiteral("Nothing is saved inside a document. Choose a place outside it.")
                                   : QStringLiteral("Nothing is written in its place. Choose another name."));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    KTModalAlert::styleAlert(box);
    box->open();
    return true;
}

void KTFilePanel::installForApplication()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    static QPointer<Adopter> adopter;
    if (!adopter && qApp) {
        adopter = new Adopter(qApp);
        qApp->installEventFilter(adopter);
    }
}
