#include "document/MyDocument.h"

#include "core/data/KTTableName.h"

#include "core/data/KTTableGate.h"
#include "security/DVUserNames.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTRelationshipAudit.h"
#include "core/util/DVUUID.h"
#include "document/DVChooserView.h"
#include "exchange/DVExportController.h"
#include "exchange/DVImportController.h"
#include "exchange/KTTemplatePanel.h"
#include "panels/DVOverview.h"
#include "panels/KTOverviewBG.h"
#include "platform/KTModalAlert.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTEnvironment.h"
#include "platform/KTWorkHold.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTSavedStateCopy.h"
#include "platform/KTProgressJob.h"
#include "platform/KTFileSystem.h"
#include "platform/KTTextLimits.h"
#include "platform/KTImage.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarDelegate.h"
#include "core/data/DVRelationshipManager.h"
#include "shell/datapanel/DVDataPanel.h"
#include "records/KTDBMediaCache.h"
#include "security/DVLogin.h"
#include "services/DVRegisterer.h"
#include "security/DVMasterController.h"
#include "security/DVMasterPassword.h"
#include "security/DVSecurity.h"
#include "security/NSString_Cryptography.h"
#include "services/DVWelcomeScreen.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/sourcelist/KTNewSourceListModel.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/DVTabWindowHost.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVDocumentWindow.h"
#include "shell/window/DVStandardToolbar.h"
#include "toolkit/animation/RNBlockAnimator.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include <sqlite3.h>

const char* const MyDocument::kCreateTablesSQL =
    "CREATE TABLE `DV_Tables` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `tableName` TEXT, `columnName` TEXT, "
    "`columnType` TEXT, `unique` TEXT, `notNull` TEXT, `default` TEXT, `check` TEXT, `regex` TEXT, `format` TEXT)";
const char* const MyDocument::kCreateSearchIndexSQL =
    "CREATE TABLE `DV_SearchIndex` (`id` INTEGER PRIMARY KEY AUTOINCREMENT, `type` TEXT, `name` TEXT, `value` TEXT)";

namespace {
const QString kMainDatabase = QStringLiteral("MainDatabase");
const QString kObjects = QStringLiteral("Objects");
// A package holds a handful of files; far more is not a document of ours.
constexpr qint64 kMaxPackageEntries = 10000;

QStringList defaultModeList()
{
    return {QStringLiteral("Overview"), QStringLiteral("Tables"),  QStringLiteral("Queries"),
            QStringLiteral("Forms"),    QStringLiteral("Reports"), QStringLiteral("Scripts")};
}

// Copies the open database through SQLite's backup API: a consistent copy even while the
// connection is in use.
QString applicationVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("1.0.0") : v;
}
}  // namespace

MyDocument::MyDocument(QObject* parent)
    : KTDocumentBase(parent)
    , login_(DVLogin::unrestricted())
    , modeList_(defaultModeList())
{
    setFileType(QStringLiteral("Kelto"));
    DVDocumentWindow::setDefaultWelcomeWindowProvider(&DVWelcomeScreen::sharedWelcomeWindow);
    // What a run wrote shows in the open grids once it ended (after the run's own end is done).
    // A Save that left a refused design out keeps the document marked as changed.
    connect(this, &KTDocumentBase::saved, this, [this] {
        if (unstoredAtSave_) {
            unstoredAtSave_ = false;
            updateChangeCount(ChangeDone);
        }
    });
    connect(this, &KTDocumentBase::scriptRunEnded, this, [this] {
        for (QObject* controller : tabControllers())
            if (auto* rows = dynamic_cast<DVTabStoredRowsChanged*>(controller))
                rows->storedRowsMayHaveChanged();
    }, Qt::QueuedConnection);
    // Another program may have changed rows while the window was behind: the tab in front shows
    // what is stored when the window comes to the front (the others when they are shown).
    connect(this, &KTDocumentBase::windowActivated, this, [this] {
        // Inside a transaction of its own the connection sees no other program's commit.
        if (!database() || database()->inTransaction())
            return;
        KTTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
        auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
        if (auto* rows = view ? dynamic_cast<DVTabStoredRowsChanged*>(view->controller()) : nullptr)
            rows->storedRowsMayHaveChanged();
    }, Qt::QueuedConnection);
}

MyDocument* MyDocument::initWithType(const QString& type, QString* error)
{
    auto* document = new MyDocument;
    document->setFileType(type.isEmpty() ? QStringLiteral("Kelto") : type);
    const QString folder = KTFileSystem::privateFolder(0, error);
    if (folder.isEmpty()) {
        delete document;
        return nullptr;
    }
    const QString working = folder + QLatin1Char('/') + workingCopyName();
    if (!document->openWorkingDatabase(working, error)) {
        delete document;
        return nullptr;
    }
    QFile::setPermissions(working, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    document->workingCopy_ = working;
    document->database_->executeQuery(QString::fromLatin1(kCreateTablesSQL));
    document->database_->executeQuery(QString::fromLatin1(kCreateSearchIndexSQL));
    document->databaseInfo_ = KTDict::make();
    document->groups_ = KTList();
    document->noteObjects();
    return document;
}

MyDocument::~MyDocument()
{
    withdrawServices();
    if (!isClosed())
        releaseWorkingCopy();
}

QString MyDocument::workingCopyName()
{
    // Tagged with this process, so that the next start removes the copies of a killed run.
    return KTFileSystem::processTaggedName(DVUUID::trimmedForPath(DVUUID::generate()));
}

bool MyDocument::isOwnWorkingCopy(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const QString& folder : KTFileSystem::privateFolderCandidates())
        if (absolute.startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

bool MyDocument::openWorkingDatabase(const QString& databasePath, QString* error)
{
    // The gate is there before the first connection, holding this login's rules.
    KTTableGate::forPath(databasePath)->setRules(loginRules());
    auto database = std::make_unique<KTDatabase>(databasePath);
    database->setDocument(this);
    if (!database->open()) {
        if (error)
            *error = QStringLiteral("The working database could not be opened: %1").arg(database->lastError());
        return false;
    }
    // Readers (the grids' loaders, the search, the SQL console, exports, other programs) never
    // make a commit of the working copy wait; the saved package stays a plain single file.
    database->useWriteAheadLog();
    ownedDatabase_ = std::move(database);
    database_ = ownedDatabase_.get();
    path_ = databasePath;
    guardDatabase();
    mediaCache_ = std::make_unique<KTDBMediaCache>(database_);
    return true;
}

void MyDocument::releaseWorkingCopy()
{
    if (gate_) {
        gate_->setRefusalListener({});
        gate_->setRules(KTLoginRules::everything());
        gate_ = nullptr;
    }
    // Closed here, destroyed after both the document and its window: the views may still hold
    // them.
    closedMediaCache_ = std::move(mediaCache_);
    if (ownedDatabase_) {
        ownedDatabase_->close();
        closedDatabase_ = std::move(ownedDatabase_);
    }
    if (QWidget* w = window())
        connect(w, &QObject::destroyed, [database = closedDatabase_, cache = closedMediaCache_] {});
    database_ = nullptr;
    // Only the working copy this document made, and only inside the private working folder.
    if (!workingCopy_.isEmpty() && isOwnWorkingCopy(workingCopy_)) {
        KTFileSystem::removePath(workingCopy_);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(workingCopy_ + QLatin1String(suffix));
    }
    workingCopy_.clear();
    path_.clear();
}

KTDict MyDocument::relationships()
{
    if (relationships_.isNull())
        relationships_ = KTDict::make();
    return relationships_;
}

void MyDocument::setChanged(bool changed)
{
    // Permissions are edited in place (the Users window, the Inspector), and every such edit
    // marks the document changed: the rules are built again, and the gate takes them as they
    // now are.
    userRules_.reset();
    publishRules();
    if (changed)
        reconcileObjects();
    updateChangeCount(changed ? ChangeDone : ChangeCleared);
    emit objectsChanged();
}

std::shared_ptr<DVLogin> MyDocument::getLoginWithAuth(const QObject* caller) const
{
    bool own = false;
    for (const QObject* o = caller; o && !own; o = o->parent())
        own = o == this || (window_ && o == window_.data());
    if (!own && caller)
        own = tabControllers().contains(const_cast<QObject*>(caller));
    return own ? login_ : DVLogin::setPassword(QString());
}

KTLoginRules MyDocument::loginRules() const
{
    if (awaitingLogin() || awaitingMasterLogin() || masterLoginPending_ || !login_)
        return KTLoginRules::nothing();
    if (login_->isUnrestricted() || login_->isAdmin())
        return KTLoginRules::everything();
    // The sections are few and read each time; the switches, which may be many, are built into
    // rules again only after a change (setChanged lets them go) or when the login, its records,
    // their sections or the mode list are others than those they were built from.
    const KTDict user = login_->user();
    const KTDict permissionsRecord = user.dict(QStringLiteral("Permissions"));
    QHash<QString, bool> sections;
    for (const QString& section : modeList_)
        sections.insert(section, login_->isAllowedTo(section));
    for (const char* kind : {"Table", "Query", "Form", "Report", "Script"}) {
        const QString section = KTLoginRules::sectionOfKind(QString::fromLatin1(kind));
        if (!sections.contains(section))
            sections.insert(section, login_->isAllowedTo(section));
    }
    if (userRules_ && userRules_->login == login_.get() && userRules_->sections == sections
        && userRules_->permissionsRecord == permissionsRecord.identity()
        && userRules_->permissionsCount == permissionsRecord.count())
        return userRules_->rules;
    QHash<QString, bool> switches;
    switches.reserve(permissionsRecord.count());
    for (auto it = permissionsRecord.begin(); it != permissionsRecord.end(); ++it)
        switches.insert(it.key(), KTVariantIsTrue(it.value()));
    userRules_ = UserRulesMemo{login_.get(), sections, permissionsRecord.identity(), permissionsRecord.count(),
                               KTLoginRules::user(sections, switches)};
    return userRules_->rules;
}

void MyDocument::publishRules()
{
    // Installing the gate again makes SQLite prepare the statements the document's connection
    // keeps once more, under the new rules (it asks the gate only when it prepares).
    if (gate_ && gate_->setRules(loginRules()) && database_ && database_->handle())
        KTTableGate::install(database_->handle(), path_);
}

bool MyDocument::mayPerform(Right right, const QString& kind, const QString& name) const
{
    return loginRules().allows(right, kind, name);
}

bool MyDocument::checkRight(Right right, const QString& kind, const QString& name)
{
    // Whatever is asked, the gate under the database holds the same rules from here on.
    publishRules();
    if (mayPerform(right, kind, name))
        return true;
    // While the login window or the master login waits, nothing acts and nothing is said: the
    // login asks first.
    if (awaitingLogin() || awaitingMasterLogin())
        return false;
    tellRefused(right, kind, name);
    return false;
}

void MyDocument::tellRefused(Right right, const QString& kind, const QString& name, bool once)
{
    // What the gate refuses comes once while its message is up: a query whose every statement
    // it refuses, or a list change taken back, says it one time.
    if (once && refusalAlert_ && refusalAlert_->isVisible())
        return;
    QString what;
    switch (right) {
    case Right::Open: what = QStringLiteral("open"); break;
    case Right::Design: what = QStringLiteral("change the design of"); break;
    case Right::Write: what = QStringLiteral("change the data of"); break;
    case Right::Delete: what = QStringLiteral("delete"); break;
    case Right::Rename: what = QStringLiteral("rename"); break;
    case Right::Create: what = QStringLiteral("create"); break;
    case Right::Administer: break;
    }
    QString message;
    const QString section = KTLoginRules::sectionOfKind(kind).toLower();
    if (right == Right::Administer)
        message = QStringLiteral("Only an administrator of this document may do this.");
    else if (right == Right::Create || name.isEmpty())
        message = QStringLiteral("You are not allowed to %1 %2 in this document.")
                      .arg(what, section.isEmpty() ? QStringLiteral("objects") : section);
    else
        message = QStringLiteral("You are not allowed to %1 the %2 \u201c%3\u201d.").arg(what, kind.toLower(), name);
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Not Allowed"), message, QMessageBox::NoButton,
                                  mainWindow());
    alert->setObjectName(QStringLiteral("RightRefusedAlert"));
    alert->setInformativeText(QStringLiteral("An administrator of the document can give you the right."));
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setWindowModality(mainWindow() ? Qt::WindowModal : Qt::ApplicationModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    KTModalAlert::styleAlert(alert);
    refusalAlert_ = alert;
    alert->open();
}

void MyDocument::tellRenamedUsers()
{
    if (renamedUsersNotice_.isEmpty() || awaitingLogin() || !mainWindow())
        return;
    auto* alert = new QMessageBox(QMessageBox::Information, DVUserNames::renamedTitle(), DVUserNames::renamedTitle(),
                                  QMessageBox::NoButton, mainWindow());
    alert->setObjectName(QStringLiteral("UsersRenamedAlert"));
    alert->setInformativeText(renamedUsersNotice_);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    KTModalAlert::styleAlert(alert);
    alert->open();
    renamedUsersNotice_.clear();
    // The new names are the document's now: the next save keeps them.
    setChanged(true);
}

void MyDocument::guardDatabase()
{
    if (gate_)
        gate_->setRefusalListener({});
    gate_ = path_.isEmpty() ? nullptr : KTTableGate::forPath(path_);
    if (!gate_)
        return;
    // A statement the gate refused, on whichever thread: the document says so on its window.
    QPointer<MyDocument> self(this);
    gate_->setRefusalListener([self](Right right, const QString& table) {
        QMetaObject::invokeMethod(
            qApp,
            [self, right, table] {
                if (self && !self->isClosed() && !self->awaitingLogin() && !self->awaitingMasterLogin())
                    self->tellRefused(right, QStringLiteral("Table"), table, true);
            },
            Qt::QueuedConnection);
    });
    publishRules();
}

void MyDocument::showWindows()
{
    if (awaitingLogin()) {
        loginWindow_->show();
        loginWindow_->raise();
        loginWindow_->activateWindow();
        return;
    }
    KTDocumentBase::showWindows();
    // The first time it shows, the window lies whole on the screen; later the person's place
    // for it stays.
    if (window_ && window_->isVisible() && !placedOnScreen_) {
        placedOnScreen_ = true;
        KTEnvironment::fitWindowOnScreen(window_);
    }
}

void MyDocument::login(std::shared_ptr<DVLogin> login)
{
    // A closed document's window and lists are going: no login reaches them.
    if (isClosed())
        return;
    const bool someone = login != nullptr;
    if (login) {
        login_ = std::move(login);
        awaitingLogin_ = false;
    }
    userRules_.reset();
    publishRules();
    reloadModeTable();
    if (someone)
        QTimer::singleShot(0, this, [this] { tellRenamedUsers(); });
    if (!tabView_)
        return;
    if (KTTabViewItem* item = tabView_->selectedTabViewItem())
        if (auto* holder = dynamic_cast<DVOverviewHolder*>(item->view()))
            if (auto* overview = dynamic_cast<DVOverviewLogin*>(holder->overview()))
                overview->userDidLogin();
}

bool MyDocument::awaitingMasterLogin() const
{
    auto* master = qobject_cast<DVMasterController*>(masterLogin_.data());
    return master && master->doorsClosed();
}

bool MyDocument::loginIsAdmin() const { return login_ && login_->isAdmin(); }

bool MyDocument::setSecurityLevel(int level)
{
    if (!loginIsAdmin() || level < 0 || level > 3)
        return false;
    securityLevel_ = level;
    setChanged(true);
    return true;
}

bool MyDocument::checkMasterPassword(const QString& typed) const
{
    if (masterPassword_.isEmpty())
        return typed.isEmpty();
    return NSString_Cryptography::verifyPassword(typed, masterPassword_);
}

bool MyDocument::setMasterPassword(const QString& password)
{
    if (!loginIsAdmin())
        return false;
    const QString digest = password.isEmpty() ? QString() : NSString_Cryptography::passwordDigest(password);
    if (!password.isEmpty() && digest.isEmpty())
        return false;
    masterPassword_ = digest;
    setChanged(true);
    return true;
}

void MyDocument::security()
{
    if (!loginIsAdmin() || !window_) {
        KTEnvironment::beep();
        return;
    }
    (new DVSecurity(this))->open();
}

void MyDocument::masterPassword()
{
    if (!loginIsAdmin() || !window_) {
        KTEnvironment::beep();
        return;
    }
    new DVMasterPassword(this, window_);
}

// ---- Reading ----------------------------------------------------------------------------------

QString MyDocument::oversizedScript(const KTList& scripts)
{
    for (const KTDict& script : scripts.dicts())
        if (script.string(QStringLiteral("Code String")).size() > KTTextLimits::maxScriptChars) {
            const QString name = script.string(QStringLiteral("Name"));
            return name.isNull() ? QStringLiteral("") : name;
        }
    return QString();
}

bool MyDocument::loadFromPath(const QString& objectsPath, const QString&, QString* error, bool* missing,
                              const KTKeyedArchive::Progress& progress)
{
    QString path = objectsPath;
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (missing)
        *missing = !QFileInfo::exists(path);
    // Only a plain file, its size checked before it is read (a link to a device, a FIFO).
    QByteArray bytes;
    QString unreadable;
    if (!KTFileSystem::readPlainFile(path, KTKeyedArchiveLimits().maxBytes, &bytes, &unreadable)) {
        if (error)
            *error = QStringLiteral("“Objects” could not be read: %1").arg(unreadable);
        return false;
    }
    QString why;
    std::optional<KTDict> top = KTKeyedArchive::unarchive(bytes, &why, KTKeyedArchiveLimits(), progress);
    if (!top) {
        if (error)
            *error = QStringLiteral("“Objects” is damaged: %1").arg(why);
        return false;
    }
    auto listFor = [&](const char* key) { return top->list(QString::fromLatin1(key)); };
    tables_ = listFor("Tables");
    queries_ = listFor("Queries");
    forms_ = listFor("Forms");
    reports_ = listFor("Reports");
    scripts_ = listFor("Scripts");
    const QString oversized = oversizedScript(scripts_);
    if (!oversized.isNull()) {
        if (error)
            *error = QStringLiteral("“Objects” is damaged: the script “%1” is longer than %2 MB of text.")
                         .arg(oversized.left(100))
                         .arg(KTTextLimits::maxScriptChars >> 20);
        return false;
    }
    relationships_ = top->dict(QStringLiteral("Relationships"));
    if (!relationships_.isNull())
        relationships_ = relationships_.deepCopy();
    users_ = listFor("Users");
    groups_ = listFor("Groups");
    backups_ = listFor("Backups");
    masterPassword_ = top->string(QStringLiteral("Master Password"));
    securityLevel_ = top->value(QStringLiteral("Security Level")).toInt();
    if (securityLevel_ < 0 || securityLevel_ > 3)
        securityLevel_ = 0;
    // "Scripts Allowed", which older documents carry, is not read: whether a document's scripts
    // may run is the user's answer, kept in the user's settings, never the document's own.
    if (ledger_.isRecorded())
        noteObjects();
    return true;
}

bool MyDocument::readFromPath(const QString& path, const QString& type, QString* error)
{
    // A save killed where the file system has no atomic exchange left the package beside its
    // name: it goes back in place first. Whatever else a killed save left beside it (the hidden
    // folder of the new or the old package, as large as the document) goes now.
    KTFileSystem::cleanInterruptedSaves(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QFileInfo package(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!package.isDir())
        return fail(QStringLiteral("“%1” is not a Kelto document.").arg(package.fileName()));
    // A document is outside input: only plain files and folders are read or copied, and the
    // copy's size is known before it is made.
    qint64 bytes = 0;
    qint64 diskBytes = 0;
    QString why;
    if (!KTFileSystem::checkPlainTree(package.absoluteFilePath(), kMaxPackageEntries, &bytes, &why, &diskBytes))
        return fail(QStringLiteral("The document “%1” cannot be opened: %2").arg(package.fileName(), why));
    // Without its database the document would open empty and its next save would replace the
    // data with nothing.
    const QFileInfo database(package.absoluteFilePath() + QLatin1Char('/') + kMainDatabase);
    QFile header(database.absoluteFilePath());
    if (!database.isFile() || database.size() == 0 || !header.open(QIODevice::ReadOnly)
        || header.read(16) != QByteArray("SQLite format 3\0", 16))
        return fail(QStringLiteral("The document “%1” cannot be opened: its database “MainDatabase” is %2.")
                        .arg(package.fileName(),
                             !database.exists()      ? QStringLiteral("missing")
                                 : database.size() == 0 ? QStringLiteral("empty")
                                                        : QStringLiteral("not a database")));
    header.close();
    const bool reverting = ownedDatabase_ != nullptr;
    // The copy takes the room of the files' data: the holes of a sparse file stay holes.
    const QString workingFolder = KTFileSystem::privateFolder(diskBytes, &why);
    if (workingFolder.isEmpty())
        return fail(QStringLiteral("The document “%1” cannot be opened: %2").arg(package.fileName(), why));
    const QString folder = workingFolder + QLatin1Char('/') + workingCopyName();
    const QString opening = QStringLiteral("Opening “%1”…").arg(QFileInfo(package.absoluteFilePath()).completeBaseName());
    // The database and the objects are read from one saved state of the package, copied whole
    // before anything of it is read: another copy's save that comes meanwhile waits until the
    // copy is made. Off the window's thread; a long copy shows its progress and can be
    // cancelled. Nothing of a failed or cancelled copy stays behind.
    bool cancelled = false;
    if (!KTSavedStateCopy::copy(package.absoluteFilePath(), folder, opening, &why, &cancelled, mainWindow()))
        return fail(cancelled ? KTDocumentControllerBase::userCancelledText()
                              : QStringLiteral("The document could not be copied to its working folder: %1").arg(why));
    // Read into a scratch document first, so that a failure changes nothing here. The archive
    // of a document of many objects takes a while to read: it is read off the window's thread,
    // a long read with its progress and Cancel, as the copy above.
    MyDocument scratch;
    bool missing = false;
    bool loaded = false;
    const QString objectsPath = folder + QLatin1Char('/') + kObjects;
    if (!KTProgressJob::run(
            [&](const KTProgressJob::Progress& progress) { loaded = scratch.loadFromPath(objectsPath, type, &why, &missing, progress); },
            opening, mainWindow())) {
        KTFileSystem::removePath(folder);
        return fail(KTDocumentControllerBase::userCancelledText());
    }
    if (!loaded && !missing) {
        KTFileSystem::removePath(folder);
        return fail(why);
    }
    auto orEmpty = [](const KTList& list) { return list.isNull() ? KTList::make() : list; };
    // The old working copy (a revert) goes once the new one is in place.
    std::unique_ptr<KTDatabase> oldDatabase = std::move(ownedDatabase_);
    const QString oldCopy = workingCopy_;
    const QString oldPath = path_;
    if (!openWorkingDatabase(folder + QLatin1Char('/') + kMainDatabase, error)) {
        ownedDatabase_ = std::move(oldDatabase);
        database_ = ownedDatabase_.get();
        path_ = oldPath;
        KTFileSystem::removePath(folder);
        return false;
    }
    if (oldDatabase) {
        oldDatabase->close();
        oldDatabase.reset();
        workingCopy_ = oldCopy;
        const QString keepPath = path_;
        path_.clear();
        if (!workingCopy_.isEmpty() && isOwnWorkingCopy(workingCopy_))
            KTFileSystem::removePath(workingCopy_);
        path_ = keepPath;
    }
    workingCopy_ = folder;
    tables_ = orEmpty(scratch.tables_);
    queries_ = orEmpty(scratch.queries_);
    forms_ = orEmpty(scratch.forms_);
    reports_ = orEmpty(scratch.reports_);
    scripts_ = orEmpty(scratch.scripts_);
    relationships_ = scratch.relationships_.isNull() ? KTDict::make() : scratch.relationships_;
    users_ = orEmpty(scratch.users_);
    // Users are found by name: a second user of a name could never log in. Each is kept, the
    // later ones renamed, and the document says so once its window shows.
    if (const QList<DVUserNames::Renamed> renamed = DVUserNames::makeUnique(users_); !renamed.isEmpty())
        renamedUsersNotice_ = DVUserNames::renamedMessage(renamed);
    groups_ = scratch.groups_;
    backups_ = scratch.backups_;
    databaseInfo_ = KTDict();
    if (!reverting || !login_ || login_->isUnrestricted()) {
        login_ = DVLogin::unrestricted();
    } else {
        // A revert keeps the login: the same user (same name and password) of the lists read
        // back, or, when there is none, a login that allows nothing.
        const KTDict current = login_->user();
        KTDict same;
        for (const KTDict& user : users_.dicts())
            if (user.string(QStringLiteral("Name")) == current.string(QStringLiteral("Name"))
                && user.string(QStringLiteral("Password")) == current.string(QStringLiteral("Password"))) {
                same = user;
                break;
            }
        login_ = same.isNull() ? DVLogin::setPassword(QString()) : std::make_shared<DVLogin>(same);
        reloadModeTable();
    }
    securityLevel_ = scratch.securityLevel_;
    masterPassword_ = scratch.masterPassword_;
    // Documents written before Unique fields were indexed get their indexes now (in the
    // working copy; the package changes at the next save).
    {
        // The program's own upkeep, whoever is logged in.
        KTTableGate::Trusted own;
        database_->updateAllUniqueIndexes();
    }
    noteObjects();
    userRules_.reset();
    publishRules();
    return true;
}

bool MyDocument::revertToSaved(QString* error)
{
    // Work that lets the window's events run still uses the tabs and the database.
    if (KTWorkHold::holdsOff(this))
        return KTDocumentBase::revertToSaved(error);  // refuses, and says why
    // Every tab's view works on the database and the object records that the revert replaces:
    // the tabs close first, throwing their edits away as reverting means, and open again on the
    // saved document.
    const QList<ReopenedTab> tabs = closeTabsForRevert();
    // The Data window lets go of a cell of the database that the revert replaces.
    if (DVDataPanel* panel = DVDataPanel::lazySharedManager(); panel && database_ && panel->database() == database_)
        panel->documentDidBecomeInvalid();
    const bool reverted = KTDocumentBase::revertToSaved(error);
    if (database_)
        database_->setDocument(this);
    // The source list shows the objects of the document as it now is, before its tabs open.
    if (source_)
        source_->reloadData();
    reopenTabsAfterRevert(tabs);
    reloadModeTable();
    emit objectsChanged();  // every record is a new one now
    return reverted;
}


// ---- Writing ----------------------------------------------------------------------------------

QByteArray MyDocument::saveToPath(const QString&, const QString&, QString* error)
{
    // Only what the login had the right to make is written.
    reconcileObjects();
    const QString oversized = oversizedScript(scripts_);
    if (!oversized.isNull()) {
        if (error)
            *error = QStringLiteral("The script “%1” is longer than %2 MB of text. Shorten it, then save again.")
                         .arg(oversized.left(100))
                         .arg(KTTextLimits::maxScriptChars >> 20);
        return QByteArray();
    }
    KTKeyedArchive::Entries top;
    top.append({QStringLiteral("Version"), applicationVersion()});
    top.append({QStringLiteral("Tables"), QVariant(tables_)});
    top.append({QStringLiteral("Queries"), QVariant(queries_)});
    top.append({QStringLiteral("Forms"), QVariant(forms_)});
    top.append({QStringLiteral("Reports"), QVariant(reports_)});
    top.append({QStringLiteral("Scripts"), QVariant(scripts_)});
    top.append({QStringLiteral("Relationships"), QVariant(relationships())});
    // Users, groups and backup destinations survive a reopen under keys of their own.
    if (!users_.isNull())
        top.append({QStringLiteral("Users"), QVariant(users_)});
    if (!groups_.isNull())
        top.append({QStringLiteral("Groups"), QVariant(groups_)});
    if (!backups_.isNull())
        top.append({QStringLiteral("Backups"), QVariant(backups_)});
    // The security level and the master password's digest (never the password) go with them.
    if (securityLevel_ != 0)
        top.append({QStringLiteral("Security Level"), securityLevel_});
    if (!masterPassword_.isEmpty())
        top.append({QStringLiteral("Master Password"), masterPassword_});
    return KTKeyedArchive::archive(top, error);
}

bool MyDocument::writeToFilePathThing(const QString& packagePath, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!database_ || !database_->handle())
        return fail(QStringLiteral("The document has no open database."));
    if (!QDir().mkpath(packagePath))
        return fail(QStringLiteral("The folder “%1” could not be created.").arg(packagePath));
    const QString databaseFile = packagePath + QLatin1Char('/') + kMainDatabase;
    QFile::remove(databaseFile);
    if (!database_->copyTo(databaseFile, error))
        return false;
    saveStep(QStringLiteral("database"));

    QString why;
    const QByteArray objects = saveToPath(packagePath, fileType(), &why);
    if (objects.isEmpty())
        return fail(QStringLiteral("The document’s objects could not be archived: %1").arg(why));
    QFile objectsFile(packagePath + QLatin1Char('/') + kObjects);
    // A disk that has no room left says so in a person's words.
    auto fileFailure = [](const QFile& file) {
        return file.error() == QFileDevice::ResourceError
            ? QStringLiteral("the disk is full (%1). Make room on it, then save again.").arg(file.errorString())
            : file.errorString();
    };
    if (!objectsFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || objectsFile.write(objects) != objects.size()
        || !objectsFile.flush())
        return fail(QStringLiteral("“Objects” could not be written: %1").arg(fileFailure(objectsFile)));
    objectsFile.close();
    saveStep(QStringLiteral("objects"));

    const QString contents = packagePath + QStringLiteral("/Contents");
    if (!QDir().exists(contents) && !QDir().mkdir(contents))
        return fail(QStringLiteral("The folder “Contents” could not be created."));
    QFile templ(QStringLiteral(":/PkgInfoTemplate"));
    if (!templ.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The resource “PkgInfoTemplate” is missing."));
    const QByteArray info = templ.readAll();
    QFile pkgInfo(contents + QStringLiteral("/PkgInfo"));
    if (!pkgInfo.open(QIODevice::WriteOnly | QIODevice::Truncate) || pkgInfo.write(info) != info.size() || !pkgInfo.flush())
        return fail(QStringLiteral("“PkgInfo” could not be written: %1").arg(fileFailure(pkgInfo)));
    saveStep(QStringLiteral("pkginfo"));
    return true;
}

bool MyDocument::writeToPath(const QString& path, const QString&, SaveOperation, QString* error)
{
    // Pending edits of every open view reach the object lists first, tab by tab.
    cleanUpTabs(nullptr, true);
    // A design whose commit was refused is not in what is written: the document stays changed.
    unstoredAtSave_ = false;
    if (tabView_)
        for (KTTabViewItem* item : tabView_->tabViewItems())
            if (auto* view = qobject_cast<DVIdentifiedView*>(item->view()))
                if (auto* unstored = dynamic_cast<DVTabUnstoredWork*>(view->controller()); unstored && unstored->holdsUnstoredWork())
                    unstoredAtSave_ = true;
    if (!writeToFilePathThing(path, error))
        return false;
    // The Overview shows the document's new name a moment later.
    KTTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    if (auto* background = qobject_cast<KTOverviewBG*>(item ? item->view() : nullptr)) {
        QPointer<QObject> controller = background->controller();
        QTimer::singleShot(100, this, [controller] {
            if (auto* overview = qobject_cast<DVOverview*>(controller))
                overview->setTitleField();
        });
    }
    return true;
}

bool MyDocument::saveDatabase() { return database_ && database_->save(); }

// ---- Closing ----------------------------------------------------------------------------------

void MyDocument::close()
{
    if (isClosing())
        return;
    // Work that lets the window's events run still uses the document: it closes once that work
    // has ended.
    if (holdCloseForWork())
        return;
    // The window's closing effect draws the window as it is: before anything of it goes.
    if (DVDocumentWindow* w = window())
        w->playCloseEffect();
    // Imports and script runs end while the database is still there.
    emit willClose();
    // Every tab ends its pending edits while the database is still there.
    if (tabView())
        for (KTTabViewItem* item : tabView()->tabViewItems())
            cleanUpView(item->view());
    // The Data window lets go of a cell of this document (one of another document stays, with
    // what is typed into it).
    if (DVDataPanel* panel = DVDataPanel::lazySharedManager(); panel && database_ && panel->database() == database_)
        panel->documentDidBecomeInvalid();
    releaseWorkingCopy();
    KTDocumentBase::close();
}

// ---- Commands ---------------------------------------------------------------------------------

bool MyDocument::runVacuum()
{
    if (!database_)
        return false;
    database_->executeQuery(QStringLiteral("VACUUM"));
    if (!database_->lastSucceeded())
        return false;
    setChanged(true);
    return true;
}

void MyDocument::import()
{
    if (!checkRight(Right::Create, QStringLiteral("Table")))
        return;
    new DVImportController(this, mainWindow());  // runs by itself and goes when done
}

void MyDocument::exportDocument()
{
    if (!checkRight(Right::Open, QStringLiteral("Table")))
        return;
    // A new sheet each time, from the default options; it goes when its sheet closes.
    auto* controller = new DVExportController(this, mainWindow());
    QTimer::singleShot(100, controller, [controller] { controller->show(); });
}

void MyDocument::vacuuuuuum()
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Clean"),
                                QStringLiteral("Are you sure you want to clean the database"), QMessageBox::NoButton, window());
    box->setInformativeText(QStringLiteral("Cleaning the database will reduce the size and may increase performace."));
    QPushButton* clean = box->addButton(QStringLiteral("Clean"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(clean);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<MyDocument> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, clean](int) {
        if (self && box->clickedButton() == clean)
            self->runVacuum();
    });
    KTModalAlert::styleAlert(box);
    box->open();
}

// ---- Window -----------------------------------------------------------------------------------

void MyDocument::makeWindowControllers()
{
    DVDocumentWindow* window = loadDocumentWindow();
    if (!window)
        return;
    addWindow(window);
    windowControllerDidLoadNib(window);
}

// ---- Tabs, renames and deletes ------------------------------------------------------------------

QList<QObject*> MyDocument::tabControllers() const
{
    QList<QObject*> controllers;
    if (!tabView_)
        return controllers;
    for (KTTabViewItem* item : tabView_->tabViewItems()) {
        auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
        if (view && view->controller())
            controllers.append(view->controller());
    }
    return controllers;
}

namespace {

// Why a tab's pending work is wanted in the object lists.
enum class TabWork {
    Leaving,  // the person leaves or closes the tab
    Saving,   // the document is saved while the tab stays
    Storing,  // a change made elsewhere: nothing is decided for the person (what is still being
              // named keeps waiting for its name)
};

void cleanUpController(QObject* controller, TabWork why)
{
    if (auto* keeping = dynamic_cast<DVTabStoreWork*>(controller); keeping && why == TabWork::Storing)
        keeping->storeWork();
    else if (auto* saving = dynamic_cast<DVTabSaveWork*>(controller); saving && why == TabWork::Saving)
        saving->saveWork();
    else if (auto* c = dynamic_cast<DVTabCleanUp*>(controller))
        c->cleanUp();
}

}  // namespace

void MyDocument::cleanUpAll() { cleanUpTabs(nullptr); }

QStringList MyDocument::storeWorkUnderWay()
{
    QStringList refused;
    if (!tabView_ || ignoreTabCleanups_)
        return refused;
    cleanUpTabs(nullptr);
    for (KTTabViewItem* item : tabView_->tabViewItems()) {
        auto* view = qobject_cast<DVIdentifiedView*>(item->view());
        auto* unstored = dynamic_cast<DVTabUnstoredWork*>(view ? view->controller() : nullptr);
        if (!unstored || !unstored->holdsUnstoredWork())
            continue;
        const QString why = unstored->unstoredWorkRefusal();
        refused << (why.isEmpty() ? QStringLiteral("The work in the tab \u201C%1\u201D could not be stored.").arg(item->label())
                                  : why);
    }
    return refused;
}

bool MyDocument::holdsWorkUnderWay() const
{
    for (QObject* controller : tabControllers())
        if (auto* unstored = dynamic_cast<DVTabUnstoredWork*>(controller); unstored && unstored->holdsUnstoredWork())
            return true;
    return false;
}

void MyDocument::cleanUpTabs(const QWidget* except, bool saving)
{
    if (!tabView_)
        return;
    // A tab that goes while another cleans up (an alert of a clean-up runs its own event loop) is
    // passed over.
    QList<QPointer<KTTabViewItem>> items;
    for (KTTabViewItem* item : tabView_->tabViewItems())
        items.append(item);
    for (const QPointer<KTTabViewItem>& item : items) {
        auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
        if (!view || view == except)
            continue;
        // What is being typed in the tab is saved with it. Text still under way (one its field
        // refused, or, for a change made elsewhere, any) waits where it was typed, and the tab's
        // other work with it: the tab's clean-up would store it (refused again, and lost).
        if (saving)
            KTEditsUnderWay::commitWithin(view);
        if (KTEditsUnderWay::heldWithin(view))
            continue;
        cleanUpController(view->controller(), saving ? TabWork::Saving : TabWork::Storing);
    }
}

void MyDocument::refreshAll()
{
    for (QObject* controller : tabControllers())
        if (auto* r = dynamic_cast<DVTabRefresh*>(controller))
            r->refresh();
}

void MyDocument::itemDidRename(const QString& kind, const QString& oldName, const QString& newName, QObject* sender)
{
    for (QObject* controller : tabControllers()) {
        if (controller == sender)
            continue;
        if (auto* r = dynamic_cast<DVTabItemRename*>(controller))
            r->itemDidRename(kind, oldName, newName);
    }
}

bool MyDocument::renameObject(const QString& kind, const KTDict& record, const QString& newName, QObject* sender,
                              QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString singular;
    const KTList list = listOfKind(kind, &singular);
    if (list.isNull() || record.isNull())
        return fail(QStringLiteral("Only tables, queries, forms, reports and scripts are renamed here."));
    const QString name = newName.trimmed();
    const QString oldName = record.string(QStringLiteral("Name"));
    if (name.isEmpty())
        return fail(QStringLiteral("A name cannot be empty."));
    if (name == oldName)
        return true;
    // A refusal is said on the document's window, once: no error text, so that no caller says
    // it a second time (they only beep).
    if (!checkRight(Right::Rename, singular, oldName))
        return fail(QString());
    for (const KTDict& other : list.dicts())
        if (!other.isSame(record)
            && (singular == QLatin1String("Table") ? KTTableName::same(other.string(QStringLiteral("Name")), name)
                                                   : other.string(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0))
            return fail(QStringLiteral("There is already a %1 named “%2”.").arg(singular.toLower(), name));
    if (singular == QLatin1String("Table")) {
        // The stored table, its design, the lines and every object that names it follow.
        QString why;
        if (!renameTable(record, name, &why))
            return fail(why);
    }
    KTDict(record).set(QStringLiteral("Name"), name);
    carryPermissions(singular, oldName, name);
    if (singular == QLatin1String("Script")) {
        // The form controls that act on the script follow it.
        for (const KTDict& form : forms_.dicts())
            for (const KTDict& control : form.list(QStringLiteral("Controls")).dicts()) {
                KTDict info = control.dict(QStringLiteral("Info"));
                if (!info.isNull() && info.string(QStringLiteral("Control Action Script")) == oldName)
                    info.set(QStringLiteral("Control Action Script"), name);
            }
    }
    noteObjects();
    if (source_)
        source_->reloadData();
    itemDidRename(kind, oldName, name, sender);
    setChanged(true);
    return true;
}

void MyDocument::carryPermissions(const QString& singular, const QString& oldName, const QString& newName)
{
    // Permission switches are kept under the object's name: "Table/Contacts/data/Read" is the
    // kind, the name, and in its last two parts the right (a name may hold "/" itself). They
    // follow the object, or the renamed object would stand open to a login refused it under its
    // old name. A key is the object's when its name part is the old name, exactly, or for a table
    // as SQLite reads table names (KTTableName), never by a prefix. The switches a deleted object
    // left under the new name go first, in every case SQLite reads as that name: the renamed
    // object carries its own rights, not another's. Two switches that become one keep the
    // refusal.
    const bool table = singular == QLatin1String("Table");
    const QString kindPrefix = singular + QLatin1Char('/');
    auto nameOf = [&](const QString& key) -> std::optional<QString> {
        if (!(table ? KTTableName::startsWith(key, kindPrefix) : key.startsWith(kindPrefix)))
            return std::nullopt;
        const qsizetype last = key.lastIndexOf(QLatin1Char('/'));
        const qsizetype second = last > 0 ? key.lastIndexOf(QLatin1Char('/'), last - 1) : -1;
        if (second < kindPrefix.size())
            return std::nullopt;
        return key.mid(kindPrefix.size(), second - kindPrefix.size());
    };
    auto named = [&](const QString& a, const QString& b) { return table ? KTTableName::same(a, b) : a == b; };
    auto carry = [&](const KTList& records) {
        for (const KTDict& owner : records.dicts()) {
            KTDict permissions = owner.dict(QStringLiteral("Permissions"));
            if (permissions.isNull())
                continue;
            QList<std::pair<QString, bool>> moved;  // the right ("data/Read") and its switch
            QStringList gone;
            for (auto it = permissions.begin(); it != permissions.end(); ++it) {
                const std::optional<QString> name = nameOf(it.key());
                if (!name)
                    continue;
                if (named(*name, oldName)) {
                    moved.append({it.key().mid(kindPrefix.size() + name->size() + 1), KTVariantIsTrue(it.value())});
                    gone << it.key();
                } else if (named(*name, newName)) {
                    gone << it.key();
                }
            }
            for (const QString& key : gone)
                permissions.remove(key);
            for (const auto& [right, on] : moved) {
                const QString key = kindPrefix + newName + QLatin1Char('/') + right;
                permissions.set(key, permissions.contains(key) ? (permissions.boolValue(key) && on) : on);
            }
        }
    };
    carry(users_);
    carry(groups_);
}

bool MyDocument::renameTable(const KTDict& record, const QString& newName, QString* error)
{
    const QString oldName = record.string(QStringLiteral("Name"));
    if (!KTTableName::isSuitable(newName)) {
        if (error)
            *error = QStringLiteral("Tables names may only contain letters, numbers, spaces, underscores and hyphens.");
        return false;
    }
    if (database_) {
        const auto stored = database_->executeQuery(
            QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?"), {oldName});
        // Whether the stored table is there could not be read: the design is not renamed away
        // from a table that may hold the rows.
        if (!stored && DBDatabase::isFailedRead(database_->lastFailure())) {
            if (error)
                *error = QStringLiteral("The table was not renamed. %1").arg(database_->lastFailureText());
            return false;
        }
        if (stored && stored->rowCount() > 0) {
            // The rename right was checked: the stored table follows its design.
            KTTableGate::Trusted renaming({oldName, newName});
            database_->executeQuery(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                        .arg(KTDatabase::qualifiedName(oldName), KTDatabase::quoteIdentifier(newName)));
            if (!database_->lastSucceeded()) {
                if (error)
                    *error = QStringLiteral("The table was not renamed. %1").arg(database_->lastFailureText());
                return false;
            }
        }
        database_->renameTableDesign(oldName, newName);
        database_->executeQuery(QStringLiteral("UPDATE `DV_Tables` SET `tableName` = ? WHERE `tableName` = ?"),
                                {newName, oldName});
    }
    const QString kContent = QStringLiteral("Content Table");
    for (KTDict report : reports_.dicts())
        if (report.string(kContent) == oldName)
            report.set(kContent, newName);
    const QString kTableName = QStringLiteral("Table Name");
    const QString kTable = QStringLiteral("Table");
    for (KTDict query : queries_.dicts()) {
        if (query.string(kTableName) == oldName)
            query.set(kTableName, newName);
        for (const QString& listKey : {QStringLiteral("Displays"), QStringLiteral("Parameters")})
            for (KTDict entry : query.list(listKey).dicts())
                if (entry.string(kTable) == oldName)
                    entry.set(kTable, newName);
    }
    for (KTDict form : forms_.dicts())
        if (form.string(kContent) == oldName)
            form.set(kContent, newName);
    return true;
}

namespace {

// A text that stands for a stored value: two values have the same text only when they are equal
// (a map's keys in order, numbers by their exact value, texts by their characters). Values of a
// kind it cannot write get texts of their own, so that they are never taken for another.
void appendValueKey(QString& out, const QVariant& value)
{
    static std::atomic<int> unknown{0};
    const int type = value.metaType().id();
    switch (type) {
    case QMetaType::UnknownType:
        out += QLatin1Char('z');
        return;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out += QLatin1Char('{');
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out += QString::number(it.key().size()) + QLatin1Char(':') + it.key();
            appendValueKey(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    case QMetaType::QVariantList: {
        out += QLatin1Char('[');
        for (const QVariant& item : value.toList())
            appendValueKey(out, item);
        out += QLatin1Char(']');
        return;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        out += QLatin1Char('s') + QString::number(text.size()) + QLatin1Char(':') + text;
        return;
    }
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("b1") : QLatin1String("b0");
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        out += QLatin1Char('i') + QString::number(value.toLongLong()) + QLatin1Char(';');
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        out += QLatin1Char('u') + QString::number(value.toULongLong()) + QLatin1Char(';');
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        // Whole numbers as an integer would write them (a stored 1.0 and 1 are one value).
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            out += QLatin1Char('i') + QString::number(qint64(number)) + QLatin1Char(';');
        else
            out += QLatin1Char('d') + QString::number(number, 'g', 17) + QLatin1Char(';');
        return;
    }
    case QMetaType::QByteArray:
        out += QLatin1Char('y') + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char(';');
        return;
    default:
        out += QLatin1Char('?') + QString::number(++unknown) + QLatin1Char(';');
        return;
    }
}

QString valueKey(const QVariantMap& entry)
{
    QString key;
    appendValueKey(key, entry);
    return key;
}

}  // namespace

bool MyDocument::commitRelationships(const KTDict& record)
{
    // The tables whose lines or boxes differ between the stored definition and the new one: each
    // line looked up by its text among the other definition's (a stored diagram may hold very
    // many lines).
    struct Entry {
        QVariantMap line;
        QString key;
    };
    auto entries = [](const KTDict& definition, const QString& key) {
        QList<Entry> list;
        for (const KTDict& entry : definition.list(key).dicts()) {
            QVariantMap map = entry.toVariantMap();
            QString text = valueKey(map);
            list.append(Entry{std::move(map), std::move(text)});
        }
        return list;
    };
    auto keysOf = [](const QList<Entry>& list) {
        QSet<QString> keys;
        keys.reserve(list.size());
        for (const Entry& entry : list)
            keys.insert(entry.key);
        return keys;
    };
    const KTDict before = relationships();
    QSet<QString> touched;
    const QString kLines = QStringLiteral("Lines");
    const QList<Entry> oldLines = entries(before, kLines), newLines = entries(record, kLines);
    const QSet<QString> oldKeys = keysOf(oldLines), newKeys = keysOf(newLines);
    for (const auto& [from, to] : {std::pair{&oldLines, &newKeys}, std::pair{&newLines, &oldKeys}})
        for (const Entry& entry : *from)
            if (!to->contains(entry.key))
                touched << entry.line.value(QStringLiteral("Start Table")).toString()
                        << entry.line.value(QStringLiteral("End Table")).toString();
    auto boxNames = [](const KTDict& definition) {
        QSet<QString> names;
        for (const KTDict& box : definition.list(QStringLiteral("Boxes")).dicts())
            names << box.string(QStringLiteral("Name"));
        return names;
    };
    const QSet<QString> oldBoxes = boxNames(before), newBoxes = boxNames(record);
    touched += (oldBoxes - newBoxes) + (newBoxes - oldBoxes);
    touched.remove(QString());
    QStringList sorted(touched.begin(), touched.end());
    sorted.sort();
    for (const QString& table : sorted)
        if (!checkRight(Right::Design, QStringLiteral("Table"), table))
            return false;
    relationships_ = record;
    return true;
}

// ---- The object gate: creations, renames, replacements, removals ------------------------------

QList<KTObjectLedger::Kind> MyDocument::ledgerKinds() const
{
    return {{QStringLiteral("Table"), tables_},
            {QStringLiteral("Query"), queries_},
            {QStringLiteral("Form"), forms_},
            {QStringLiteral("Report"), reports_},
            {QStringLiteral("Script"), scripts_}};
}

void MyDocument::noteObjects()
{
    ledger_.record(ledgerKinds());
    emit objectsChanged();
}

KTList MyDocument::listOfKind(const QString& kind, QString* singular) const
{
    static const struct {
        const char *plural, *singular;
    } kinds[] = {{"Tables", "Table"}, {"Queries", "Query"}, {"Forms", "Form"}, {"Reports", "Report"}, {"Scripts", "Script"}};
    for (const auto& k : kinds)
        if (kind == QLatin1String(k.plural) || kind == QLatin1String(k.singular)) {
            const QString one = QString::fromLatin1(k.singular);
            if (singular)
                *singular = one;
            return one == QLatin1String("Table")    ? tables_
                   : one == QLatin1String("Query")  ? queries_
                   : one == QLatin1String("Form")   ? forms_
                   : one == QLatin1String("Report") ? reports_
                                                    : scripts_;
        }
    return KTList();
}

bool MyDocument::addObject(const QString& kind, const KTDict& record, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString singular;
    KTList list = listOfKind(kind, &singular);
    if (list.isNull() || record.isNull())
        return fail(QStringLiteral("Only tables, queries, forms, reports and scripts are added here."));
    for (const KTDict& other : list.dicts())
        if (other.isSame(record))
            return true;
    if (!checkRight(Right::Create, singular))
        return fail(QStringLiteral("You are not allowed to create %1 in this document.")
                        .arg(KTLoginRules::sectionOfKind(singular).toLower()));
    // A name no other object of the kind has: exactly, or for a table without regard to case (as
    // SQLite names tables).
    const QString name = record.string(QStringLiteral("Name"));
    const bool table = singular == QLatin1String("Table");
    for (const KTDict& other : list.dicts())
        if (!name.isEmpty()
            && (table ? KTTableName::same(other.string(QStringLiteral("Name")), name) : other.string(QStringLiteral("Name")) == name))
            return fail(QStringLiteral("There is already a %1 named \u201c%2\u201d.").arg(singular.toLower(), name));
    if (singular == QLatin1String("Table") && database_)
        database_->createTableDesign(record);  // dated, and the indexes of its unique fields made
    else
        list.append(record);
    noteObjects();
    if (source_)
        source_->reloadData();
    setChanged(true);
    return true;
}

bool MyDocument::withdrawObject(const QString& kind, const KTDict& record)
{
    KTList list = listOfKind(kind);
    if (list.isNull() || record.isNull())
        return false;
    for (int i = 0; i < list.count(); ++i)
        if (list.dictAt(i).isSame(record)) {
            list.removeAt(i);
            noteObjects();
            if (source_)
                source_->reloadData();
            return true;
        }
    return false;
}

bool MyDocument::replaceObject(const QString& kind, const KTDict& existing, const KTDict& record, QString* error)
{
    QString singular;
    KTList list = listOfKind(kind, &singular);
    if (list.isNull() || record.isNull())
        return false;
    const QString name = existing.string(QStringLiteral("Name"));
    for (int i = 0; i < list.count(); ++i)
        if (!existing.isNull() && list.dictAt(i).isSame(existing)) {
            if (!checkRight(Right::Design, singular, name)) {
                if (error)
                    *error = QStringLiteral("You are not allowed to change the design of the %1 \u201c%2\u201d.")
                                 .arg(singular.toLower(), name);
                return false;
            }
            list.replace(i, record);
            noteObjects();
            setChanged(true);
            return true;
        }
    return addObject(kind, record, error);
}

void MyDocument::reconcileObjects()
{
    if (!ledger_.isRecorded() || reconciling_)
        return;
    reconciling_ = true;
    const QList<KTObjectLedger::Change> changes = ledger_.changes(ledgerKinds());
    bool reload = false;
    struct Refusal {
        Right right;
        QString singular, name;
    };
    std::optional<Refusal> refusal;
    auto refuse = [&](Right right, const QString& singular, const QString& name) {
        if (!refusal)
            refusal = Refusal{right, singular, name};
        reload = true;
    };
    // A rename kept carries the object's permission switches to its new name.
    auto keepOrTakeBackRename = [&](const KTObjectLedger::Change& change) {
        if (mayPerform(Right::Rename, change.singular, change.oldName)) {
            carryPermissions(change.singular, change.oldName, change.newName);
        } else {
            KTDict(change.record).set(QStringLiteral("Name"), change.oldName);
            refuse(Right::Rename, change.singular, change.oldName);
        }
    };
    for (const KTObjectLedger::Change& change : changes) {
        KTList list = listOfKind(change.singular);
        auto indexOf = [&list](const KTDict& record) {
            for (int i = 0; i < list.count(); ++i)
                if (list.dictAt(i).isSame(record))
                    return i;
            return -1;
        };
        switch (change.type) {
        case KTObjectLedger::Change::Added:
            if (!mayPerform(Right::Create, change.singular)) {
                if (const int at = indexOf(change.record); at >= 0)
                    list.removeAt(at);
                refuse(Right::Create, change.singular, QString());
            }
            break;
        case KTObjectLedger::Change::Removed:
            if (!mayPerform(Right::Delete, change.singular, change.oldName)) {
                list.insert(qBound(0, change.index, int(list.count())), change.record);
                refuse(Right::Delete, change.singular, change.oldName);
            }
            break;
        case KTObjectLedger::Change::Renamed:
            keepOrTakeBackRename(change);
            break;
        case KTObjectLedger::Change::Replaced:
            if (!mayPerform(Right::Design, change.singular, change.oldName)) {
                if (const int at = indexOf(change.record); at >= 0)
                    list.replace(at, change.previous);
                refuse(Right::Design, change.singular, change.oldName);
            } else if (change.oldName != change.newName) {
                keepOrTakeBackRename(change);
            }
            break;
        }
    }
    noteObjects();
    reconciling_ = false;
    if (reload && source_)
        source_->reloadData();
    if (refusal && !awaitingLogin() && !awaitingMasterLogin())
        tellRefused(refusal->right, refusal->singular, refusal->name, true);
}

void MyDocument::itemDidDelete(const QString& kind, const QString& name)
{
    for (QObject* controller : tabControllers())
        if (auto* d = dynamic_cast<DVTabItemDelete*>(controller))
            d->itemDidDelete(kind, name);
}

bool MyDocument::runRemoveAlert(const QString& name, const QString& kindWord)
{
    const QString message =
        QStringLiteral("Are you sure you want to delete the '%1' %2? Deleting this %2 may break other objects referencing it (e.g. a script).")
            .arg(name, kindWord);
    return KTModalAlert::runModal(QStringLiteral("Confirm Delete"), message, QString(),
                             {QStringLiteral("Delete"), QStringLiteral("Cancel")}, window())
        == QLatin1String("Delete");
}

bool MyDocument::runCloseCheck(QObject* ownTab, const QString& kindWord)
{
    if (!ownTab || !tabView_)
        return true;
    for (KTTabViewItem* item : tabView_->tabViewItems()) {
        auto* identifier = item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr;
        if (!identifier)
            continue;
        const QString type = identifier->type();
        if (type.isEmpty() || type == QLatin1String("Overview") || type == QLatin1String("Blank") || identifier == ownTab)
            continue;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Please close all non-overview tabs"),
                                    QStringLiteral("Please close all non-overview tabs"), QMessageBox::Ok, window());
        box->setObjectName(QStringLiteral("closeCheckSheet"));
        box->setInformativeText(QStringLiteral("You must close all non-overview tabs before deleting this %1.").arg(kindWord));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
        KTModalAlert::styleAlert(box);
        box->open();
        return false;
    }
    return true;
}

namespace {
int indexOfName(const KTList& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.dictAt(i).string(QStringLiteral("Name")) == name)
            return i;
    return -1;
}
}  // namespace

bool MyDocument::removeRecord(KTList list, const QString& name, const QString& ownTabType, const QString& kindWord,
                              const QString& notice, bool table)
{
    const int index = indexOfName(list, name);
    if (table ? !(database_ && database_->tablesList().contains(name)) : index < 0)
        return false;
    if (!checkRight(Right::Delete, notice, name))
        return false;
    QObject* ownTab = (!ownTabType.isEmpty() && tabManager_) ? tabManager_->itemWithName(name, ownTabType) : nullptr;
    // Its tab's work that lets the window's events run (a print) still uses the object.
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(ownTab); ident && ident->item()
        && KTWorkHold::holdsWithin(ident->item()->view())) {
        KTEnvironment::beep();
        return false;
    }
    if (!runCloseCheck(ownTab, kindWord))
        return false;
    if (!runRemoveAlert(name, kindWord))
        return false;
    // The other tabs keep their work through the refresh that follows the delete.
    auto* ownIdentifier = qobject_cast<TBTabItemIdentifier*>(ownTab);
    cleanUpTabs(ownIdentifier && ownIdentifier->item() ? ownIdentifier->item()->view() : nullptr);
    if (table) {
        // The lists of the other tables that name its rows are emptied with the drop.
        if (!database_->dropTable(name)) {
            // The rows are still there: so are the design, the lines, the lists and the source-list row.
            KTModalAlert::runModal(QStringLiteral("The table could not be deleted."), database_->lastFailureText(), QString(),
                                   {QStringLiteral("OK")}, window());
            return false;
        }
        forgetTable(name);
        return true;
    }
    const KTDict record = list.dictAt(index);
    const int row = sourceListRowForRecord(record);
    const int selected = source_ ? source_->selectedRow() : -1;
    list.removeAt(index);
    if (!notice.isEmpty())
        itemDidDelete(notice, name);
    afterRemoval(row, selected);
    return true;
}

void MyDocument::tableWasDropped(const QString& name)
{
    if (!database_ || !database_->tablesList().contains(name))
        return;
    // Only a table that is really gone takes its design with it.
    const auto still = database_->executeQuery(
        QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?"), {name});
    if (!database_->lastSucceeded() || (still && still->rowCount() > 0))
        return;
    // The table's own tabs show what is gone: they close, with nothing of theirs written back.
    if (tabManager_) {
        QList<QPointer<KTTabViewItem>> items;
        for (TBTabItemIdentifier* ident : tabManager_->openItems())
            if (ident->name() == name && (ident->type() == DVTabType::TableDesign || ident->type() == DVTabType::TableEdit))
                items.append(ident->item());
        const bool ignoring = ignoreTabCleanups_;
        ignoreTabCleanups_ = true;
        for (const QPointer<KTTabViewItem>& item : items)
            delete item.data();  // its view, and with it the controller, goes now
        ignoreTabCleanups_ = ignoring;
    }
    // The other tabs keep their work through the refresh that follows.
    cleanUpAll();
    // No list of another table keeps the ids of its rows, which are gone.
    DVRelationshipManager::forgetTable(database_, name);
    forgetTable(name);
}

void MyDocument::forgetTable(const QString& name)
{
    if (!database_ || !database_->tablesList().contains(name))
        return;
    const int index = indexOfName(tables_, name);
    const int row = sourceListRowForRecord(index >= 0 ? tables_.dictAt(index) : KTDict());
    const int selected = source_ ? source_->selectedRow() : -1;
    database_->deleteTableDesign(name);
    database_->executeQuery(QStringLiteral("DELETE FROM `DV_Tables` WHERE `tableName` = ?"), {name});
    // The table's relationship lines go with it.
    KTRelationshipAudit::untilSound(database_);
    itemDidDelete(QStringLiteral("Table"), name);
    afterRemoval(row, selected);
}

bool MyDocument::removeTableNamed(const QString& name)
{
    return removeRecord(tables_, name, QStringLiteral("Table Design"), QStringLiteral("table"), QStringLiteral("Table"), true);
}
bool MyDocument::removeQueryNamed(const QString& name)
{
    return removeRecord(queries_, name, QString(), QStringLiteral("query"), QStringLiteral("Query"), false);
}
bool MyDocument::removeFormNamed(const QString& name)
{
    return removeRecord(forms_, name, QStringLiteral("Form Design"), QStringLiteral("form"), QStringLiteral("Form"), false);
}
bool MyDocument::removeReportNamed(const QString& name)
{
    return removeRecord(reports_, name, QStringLiteral("Report"), QStringLiteral("report"), QStringLiteral("Report"), false);
}
bool MyDocument::removeScriptNamed(const QString& name)
{
    return removeRecord(scripts_, name, QStringLiteral("ScriptEditor"), QStringLiteral("script"), QStringLiteral("Script"), false);
}

bool MyDocument::removeUserNamed(const QString& name)
{
    if (!checkRight(Right::Administer))
        return false;
    // The tabs keep their work through the refresh that follows the delete.
    cleanUpAll();
    const int index = indexOfName(users_, name);
    if (index < 0)
        return false;
    const int row = sourceListRowForRecord(users_.dictAt(index));
    const int selected = source_ ? source_->selectedRow() : -1;
    users_.removeAt(index);
    afterRemoval(row, selected);
    return true;
}

int MyDocument::sourceListRowForRecord(const KTDict& record) const
{
    if (!source_ || record.isNull())
        return -1;
    // The record under its heading, found in that heading's list alone.
    KTNewSourceListModel* model = source_->listModel();
    for (int h = 0; h < model->rowCount(); ++h) {
        const QModelIndex heading = model->index(h, 0);
        const int children = model->rowCount(heading);
        for (int i = 0; i < children; ++i) {
            const QModelIndex item = model->index(i, 0, heading);
            // The model answers what stands at a row as an item, not through a role.
            if (model->itemAt(item).record().isSame(record))
                return source_->rowForItem(item);
        }
    }
    return -1;
}

void MyDocument::afterRemoval(int row, int selected)
{
    if (source_) {
        source_->reloadData();
        source_->selectRow(selected >= row ? selected - 1 : selected);
    }
    if (tabView_)
        for (KTTabViewItem* item : tabView_->tabViewItems())
            if (item)
                refreshView(item->view());
    refreshButtonBar();
    setChanged(true);
}

// ---- Template loading sheet ---------------------------------------------------------------------

void MyDocument::nibDidLoadWindow()
{
    if (!isLoadingTemplate_ || templateSheet_)
        return;
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("templateDl_window"));
    sheet->setWindowTitle(QStringLiteral("Loading Template"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(QStringLiteral("Inserting the template…")));
    templateProgress_ = new QProgressBar;
    templateProgress_->setRange(0, 1000);
    templateProgress_->setValue(0);
    layout->addWidget(templateProgress_);
    templateCancel_ = new QPushButton(QStringLiteral("Cancel"));
    layout->addWidget(templateCancel_, 0, Qt::AlignRight);
    sheet->setWindowModality(window() ? Qt::WindowModal : Qt::ApplicationModal);
    templateSheet_ = sheet;
    sheet->open();
}

void MyDocument::setTemplatedProgress(double progress)
{
    if (templateProgress_)
        templateProgress_->setValue(int(qBound(0.0, progress, 1.0) * 1000));
}

void MyDocument::templateHasLoaded()
{
    if (!isLoadingTemplate_)
        return;
    closeTemplateLoadSheet();
    isLoadingTemplate_ = false;
}

void MyDocument::closeTemplateLoadSheet()
{
    if (templateSheet_) {
        templateSheet_->close();
        templateSheet_->deleteLater();
    }
    templateSheet_ = nullptr;
}

QAbstractButton* MyDocument::downloaderRequestsCancelButton() const { return templateCancel_; }
QProgressBar* MyDocument::templateProgressBar() const { return templateProgress_; }

// ---- Tabs: object views opened in tabs, the tab switch, tab navigation ----

namespace {

const QString kStandardToolbar = QStringLiteral("Standard Toolbar");

QWidget* selectedView(const MyDocument& doc)
{
    KTTabView* tabView = doc.tabView();
    KTTabViewItem* item = tabView ? tabView->selectedTabViewItem() : nullptr;
    return item ? item->view() : nullptr;
}

DVIdentifiedView* viewOfController(QObject* controller)
{
    if (auto* c = dynamic_cast<DVTabController*>(controller))
        return c->view();
    return qobject_cast<DVIdentifiedView*>(controller);
}

QObject* controllerOfView(QWidget* view)
{
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    return identified ? identified->controller() : nullptr;
}

bool commandHeld()
{
    return KTEnvironment::modifiers() & Qt::ControlModifier;
}

// The tab holds the view; the controller lives as long as its view does.
void adoptController(QObject* controller, DVIdentifiedView* view)
{
    view->adoptController(controller);
}

enum class Extra { None, SuperviewDidChange, SetUpSubviews };

void sendExtra(QObject* controller, Extra extra)
{
    if (extra == Extra::SuperviewDidChange) {
        if (auto* c = dynamic_cast<DVTabSuperviewDidChange*>(controller))
            c->superviewDidChange(nullptr);
    } else if (extra == Extra::SetUpSubviews) {
        if (auto* c = dynamic_cast<DVTabSetUpSubviews*>(controller))
            c->setUpSubviews();
    }
}

struct TabOpening {
    DVTabControllerRequest request;
    QString tabName;
    QString fixedType;    // else the view's identifier
    QString newKind;      // "Table" ...: a new-object tab, forced
    QString icon;
    Extra extra = Extra::None;
    bool switchInWithView = false;
};

DVTabControllerRequest request(MyDocument& doc, const char* controllerClass, const QString& tabType, const QString& name = {})
{
    DVTabControllerRequest r;
    r.controllerClass = QString::fromLatin1(controllerClass);
    r.tabType = tabType;
    r.name = name;
    r.document = &doc;
    r.database = doc.database();
    r.window = doc.tabWindow();
    return r;
}

void openInTab(MyDocument& doc, const TabOpening& o)
{
    const bool command = commandHeld();
    TBTabManager* manager = doc.tabManager();
    if (!manager)
        return;
    doc.documentDidSwitchFromView(selectedView(doc), nullptr);
    QObject* controller = DVTabControllerFactory::make(o.request);
    DVIdentifiedView* view = viewOfController(controller);
    if (!view) {
        delete controller;
        return;
    }
    const QString type = o.fixedType.isEmpty() ? view->identifier() : o.fixedType;
    TBTabItemIdentifier* ident = o.newKind.isEmpty() ? manager->openItemWithName(o.tabName, type, command)
                                                     : manager->openNewItemHumanType(o.newKind, type);
    ident->setIcon(o.icon.isEmpty() ? QPixmap() : KTImage::named(o.icon));
    adoptController(controller, view);
    ident->item()->setView(view);
    sendExtra(controller, o.extra);
    doc.documentDidSwitchFromView(nullptr, o.switchInWithView ? static_cast<QObject*>(view) : controller);
}

// Find, users and groups, chooser: the selected tab shows the new view.
void openInSelectedTab(MyDocument& doc, const DVTabControllerRequest& r, const QString& label, const QString& icon,
                       const std::function<void(QObject*)>& afterPlacing = {})
{
    if (commandHeld() || !doc.tabView() || !doc.tabView()->selectedTabViewItem())
        doc.addNewTab();
    KTTabViewItem* item = doc.tabView() ? doc.tabView()->selectedTabViewItem() : nullptr;
    if (!item)
        return;
    QObject* controller = DVTabControllerFactory::make(r);
    DVIdentifiedView* view = viewOfController(controller);
    if (!view) {
        delete controller;
        return;
    }
    doc.documentDidSwitchFromView(item->view(), controller);
    item->setLabel(label);
    adoptController(controller, view);
    item->setView(view);
    if (afterPlacing)
        afterPlacing(controller);
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier())) {
        ident->setIcon(KTImage::named(icon));
        ident->refreshTabBar();
    }
}

DVTabWindowHost* windowHost(const MyDocument& doc)
{
    return dynamic_cast<DVTabWindowHost*>(doc.tabWindow());
}

KTDict firstNamed(const KTList& list, const QString& key, const QString& value)
{
    for (const KTDict& record : list.dicts())
        if (record.string(key) == value)
            return record;
    return {};
}

}  // namespace

TBTabManager* MyDocument::tabManager() const { return tabManager_; }
void MyDocument::setTabManager(TBTabManager* manager) { tabManager_ = manager; }
KTTabView* MyDocument::tabView() const { return tabView_; }
void MyDocument::setTabView(KTTabView* tabView) { tabView_ = tabView; }
TBView* MyDocument::tabBar2() const { return tabBar2_; }
void MyDocument::setTabBar2(TBView* tabBar) { tabBar2_ = tabBar; }

QWidget* MyDocument::tabWindow() const
{
    return tabView_ ? tabView_->window() : nullptr;
}

void MyDocument::importTemplate()
{
    if (checkRight(Right::Create, QStringLiteral("Table")))
        KTTemplatePanel::sharedPanel()->setAddsToNewDocument(false);
}

void MyDocument::switchToOverview(bool firstTime)
{
    TabOpening o{request(*this, "DVOverview", DVTabType::Overview), QStringLiteral("Overview")};
    o.request.firstTime = firstTime;
    o.icon = QStringLiteral("Overview 16");
    openInTab(*this, o);
}

void MyDocument::switchToSQLView()
{
    if (!checkRight(Right::Administer))
        return;
    TabOpening o{request(*this, "DVSQLView", DVTabType::SQL), QStringLiteral("SQL"), QStringLiteral("SQL")};
    o.icon = QStringLiteral("Command Line 16");
    openInTab(*this, o);
}

void MyDocument::openSQLCommandSheet()
{
    if (!checkRight(Right::Administer))
        return;
    if (!DVTabControllerFactory::hasMaker(QStringLiteral("DVSQLView")))
        return;
    DVTabControllerRequest r = request(*this, "DVSQLView", DVTabType::SQL);
    r.mini = true;
    DVTabControllerFactory::make(r);  // the sheet ends itself
}

void MyDocument::switchToTableDesignView(const QString& name)
{
    if (!checkRight(name.isEmpty() ? Right::Create : Right::Design, QStringLiteral("Table"), name))
        return;
    TabOpening o{request(*this, "DVTableDesignView", DVTabType::TableDesign, name), name};
    o.newKind = name.isEmpty() ? QStringLiteral("Table") : QString();
    o.icon = QStringLiteral("Tables small");
    openInTab(*this, o);
}

void MyDocument::switchToTableEditView(const QString& name)
{
    if (!checkRight(Right::Open, QStringLiteral("Table"), name))
        return;
    TabOpening o{request(*this, "DVTableEditContainer", DVTabType::TableEdit, name), name};
    o.icon = QStringLiteral("Tables small");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToQueryView(const QString& name)
{
    switchToQueryView(name, false);
}

void MyDocument::switchToQueryViewInForm(const QString& name)
{
    switchToQueryView(name, true);
}

void MyDocument::switchToQueryView(const QString& name, bool inForm)
{
    if (!checkRight(Right::Open, QStringLiteral("Query"), name))
        return;
    const KTDict query = firstNamed(queries_, QStringLiteral("Name"), name);
    const QString table = query.string(QStringLiteral("Table Name"));
    if (query.isNull() || firstNamed(tables_, QStringLiteral("Name"), table).isNull()) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Invalid Query"),
                                      QMessageBox::NoButton, tabWindow());
        alert->setInformativeText(QStringLiteral("This does not have a valid content table and cannot be opened."));
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        KTModalAlert::styleAlert(alert);
        alert->open();
        return;
    }
    // A query shows its table's rows: the table's own right decides too.
    if (!checkRight(Right::Open, QStringLiteral("Table"), table))
        return;
    TBTabManager* manager = tabManager();
    if (!manager)
        return;
    documentDidSwitchFromView(selectedView(*this), nullptr);

    QString formName;
    if (inForm) {
        formName = firstNamed(forms_, QStringLiteral("Content Table"), table).string(QStringLiteral("Name"));
        if (formName.isEmpty() && DVTabControllerFactory::generateFormWithWindow(tabWindow(), table))
            formName = table;
    }
    const DVTabControllerRequest r = formName.isEmpty()
        ? request(*this, "DVTableEditContainer", DVTabType::TableEdit, table)
        : request(*this, "DVFormDataContainer", DVTabType::FormData, formName);
    QObject* controller = DVTabControllerFactory::make(r);
    DVIdentifiedView* view = viewOfController(controller);
    if (!view) {
        delete controller;
        return;
    }
    TBTabItemIdentifier* ident = manager->openItemWithName(table, view->identifier(), true);
    ident->setIcon(KTImage::named(QStringLiteral("Tables small")));
    adoptController(controller, view);
    ident->item()->setView(view);
    sendExtra(controller, Extra::SuperviewDidChange);
    if (auto* container = dynamic_cast<DVTabQueryView*>(controller))
        if (auto* bar = dynamic_cast<DVSavedQueryOpening*>(container->queryView()))
            bar->programaticallyOpenQuery(query, tabWindow());
    documentDidSwitchFromView(nullptr, controller);
    if (DVTabWindowHost* host = windowHost(*this))
        host->selectModeRow(1);
}

void MyDocument::switchToFormDesignView(const QString& name)
{
    if (!checkRight(name.isEmpty() ? Right::Create : Right::Design, QStringLiteral("Form"), name))
        return;
    TabOpening o{request(*this, "DVFormDesignController", DVTabType::FormDesign, name), name};
    o.newKind = name.isEmpty() ? QStringLiteral("Form") : QString();
    o.icon = QStringLiteral("Forms small");
    o.extra = Extra::SetUpSubviews;
    openInTab(*this, o);
}

void MyDocument::switchToFormDataView(const QString& name)
{
    if (!checkRight(Right::Open, QStringLiteral("Form"), name))
        return;
    // A form shows its content table's records: the table's own right decides too.
    const QString table = firstNamed(forms_, QStringLiteral("Name"), name).string(QStringLiteral("Content Table"));
    if (!table.isEmpty() && !checkRight(Right::Open, QStringLiteral("Table"), table))
        return;
    TabOpening o{request(*this, "DVFormDataContainer", DVTabType::FormData, name), name};
    o.icon = QStringLiteral("Forms small");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToReportView(const QString& name, QObject*)
{
    if (!checkRight(name.isEmpty() ? Right::Create : Right::Open, QStringLiteral("Report"), name))
        return;
    // A new report (no name) gets a new record in the list; a name that no report has opens
    // over a fresh record that is not added, so that repeated opens leave the list as it was.
    KTDict record = name.isEmpty() ? KTDict() : firstNamed(reports_, QStringLiteral("Name"), name);
    // A report over a table shows its rows: the table's own right decides too.
    const QString table = KTDocumentRights::reportTable(this, record);
    if (!table.isEmpty() && !checkRight(Right::Open, QStringLiteral("Table"), table))
        return;
    if (record.isNull()) {
        record = KTDict::make();
        if (name.isEmpty()) {
            reports_.append(record);  // the Create right was asked above
            noteObjects();
        }
    }
    TabOpening o{request(*this, "DVReportView", DVTabType::Report, name), name};
    o.request.record = record;
    o.newKind = name.isEmpty() ? QStringLiteral("Report") : QString();
    o.icon = QStringLiteral("Reports small");
    openInTab(*this, o);
}

void MyDocument::switchToScriptView(const QString& name)
{
    if (!checkRight(name.isEmpty() ? Right::Create : Right::Design, QStringLiteral("Script"), name))
        return;
    TabOpening o{request(*this, "KTScriptViewController", DVTabType::ScriptEditor, name), name};
    o.newKind = name.isEmpty() ? QStringLiteral("Script") : QString();
    o.icon = QStringLiteral("Scripts small");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToRelationshipsView()
{
    if (!checkRight(Right::Design, QStringLiteral("Table")))
        return;
    TabOpening o{request(*this, "DVRelationshipsView", DVTabType::Relationship), QStringLiteral("Relationships"),
                 QStringLiteral("Relationships")};
    o.request.relationships = relationships_;
    o.request.frame = tabView_ ? tabView_->rect() : QRect();
    o.icon = QStringLiteral("Relationships 16");
    o.switchInWithView = true;
    openInTab(*this, o);
}

void MyDocument::switchToBrowserView(const QUrl& url)
{
    TabOpening o{request(*this, "KTBrowserView", DVTabType::BrowserView, url.host()), url.host()};
    o.request.url = url;
    o.icon = QStringLiteral("Globe");
    openInTab(*this, o);
}

void MyDocument::switchToHelpView()
{
    TabOpening o{request(*this, "DVHelpViewerController", DVTabType::Help), QStringLiteral("Help"), DVTabType::Help};
    o.icon = QStringLiteral("Help 16");
    o.extra = Extra::SuperviewDidChange;
    openInTab(*this, o);
}

void MyDocument::switchToTView()
{
    TabOpening o{request(*this, "DVSnakeGame", DVTabType::SnakeGame), QStringLiteral("Snake"), QStringLiteral("Snake")};
    o.request.frame = tabView_ ? tabView_->rect() : QRect();
    o.switchInWithView = true;
    openInTab(*this, o);
}

void MyDocument::switchToFindView(const QString& searchText)
{
    openInSelectedTab(*this, request(*this, "DVFind", DVTabType::Find, searchText), searchText, QStringLiteral("Find 16"));
    if (DVTabWindowHost* host = windowHost(*this))
        host->clearModeSelection();
}

void MyDocument::switchToUsersGroups(const QString& name, bool isUser)
{
    if (!checkRight(Right::Administer))
        return;
    DVTabControllerRequest r = request(*this, "DVUsersGroups", DVTabType::UsersGroups, name);
    r.users = users_;
    r.groups = groups_;
    r.record = name.isEmpty() ? KTDict() : firstNamed(users_, QStringLiteral("Name"), name);
    const QString kind = isUser ? QStringLiteral("Users") : QStringLiteral("Groups");
    const QString label = name.isEmpty() ? kind : kind + QStringLiteral(": ") + name;
    openInSelectedTab(*this, r, label, QStringLiteral("Users small"), [](QObject* controller) {
        if (auto* c = dynamic_cast<DVTabSetSuperviewTo*>(controller))
            c->setSuperviewTo(nullptr);
    });
    if (DVTabWindowHost* host = windowHost(*this))
        host->clearModeSelection();
}

void MyDocument::switchToChooserView()
{
    DVTabWindowHost* host = windowHost(*this);
    const QString mode = host ? host->myMode() : QString();
    openInSelectedTab(*this, request(*this, "DVChooserView", DVTabType::Chooser), QStringLiteral("%1 Chooser").arg(mode),
                      QStringLiteral("Chooser 16"));
}

void MyDocument::switchToChooserViewButton(QObject*) { switchToChooserView(); }

void MyDocument::switchToScriptRun(const QString& name)
{
    if (!checkRight(Right::Open, QStringLiteral("Script"), name))
        return;
    DVTabControllerFactory::runScriptNamed(name, tabWindow());
}

void MyDocument::createNewTable(QObject*) { switchToTableDesignView(QString()); }
void MyDocument::createNewForm(QObject*) { switchToFormDesignView(QString()); }
void MyDocument::createNewReport(QObject*) { switchToReportView(QString()); }
void MyDocument::createNewScript(QObject*) { switchToScriptView(QString()); }

namespace {
// The mode row of the kind a tab shows (the rows "Overview", "Tables", "Queries", "Forms",
// "Reports", "Scripts"); -1 for a tab that shows no kind of object.
int modeRowForTabKind(const QString& kind)
{
    if (kind == DVTabType::Overview)
        return 0;
    if (kind == DVTabType::TableEdit || kind == DVTabType::TableDesign)
        return 1;
    if (kind == DVTabType::FormData || kind == DVTabType::FormDesign)
        return 3;
    if (kind == DVTabType::Report)
        return 4;
    if (kind == DVTabType::ScriptEditor)
        return 5;
    return -1;
}

// The mode row follows the kind of the shown tab, so that Fast Access lists that kind.
void followShownKind(const MyDocument& doc)
{
    DVTabWindowHost* host = windowHost(doc);
    const int row = modeRowForTabKind(DVNSIdentifiedView::identifier(selectedView(doc)));
    if (host && row >= 0)
        host->selectModeRow(row);
}
}  // namespace

void MyDocument::documentDidSwitchFromView(QObject* from, QObject* to)
{
    if (ignoreTabCleanups_)
        return;
    if (auto* view = qobject_cast<QWidget*>(from))
        cleanUpView(view);
    if (to) {
        refreshToolbar(to);
        refreshView(to);
        followShownKind(*this);
    }
}

void MyDocument::ignoreTabCleanupsAndRefereshes(bool ignore)
{
    ignoreTabCleanups_ = ignore;
}

void MyDocument::cleanUpView(QWidget* view)
{
    if (ignoreTabCleanups_)
        return;
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    QObject* controller = identified ? identified->controller() : nullptr;
    if (!controller)
        return;
    auto* archiving = dynamic_cast<DVTabCleanUpAndArchive*>(controller);
    if (identified->identifier() == DVTabType::Relationship && archiving) {
        KTDict fresh = KTDict::make();
        fresh.addEntries(archiving->cleanUpAndArchive());
        relationships_ = fresh;
    } else {
        // Leaving the tab leaves its fields: what is typed there is taken, as Return takes it
        // (not while the document closes: what it asked about is settled by then).
        if (changesElsewhere_ == 0 && !isClosing())
            KTEditsUnderWay::commitWithin(view);
        cleanUpController(controller, changesElsewhere_ > 0 ? TabWork::Storing : TabWork::Leaving);
    }
}

void MyDocument::refreshView(QObject* view)
{
    if (ignoreTabCleanups_)
        return;
    if (auto* c = dynamic_cast<DVTabRefresh*>(controllerOfView(qobject_cast<DVIdentifiedView*>(view))))
        c->refresh();
}

void MyDocument::refreshToolbar(QObject* target)
{
    if (ignoreTabCleanups_)
        return;
    DVTabWindowHost* host = windowHost(*this);
    if (!host)
        return;
    QWidget* view = nullptr;
    if (auto* controller = dynamic_cast<DVTabController*>(target))
        view = controller->view();
    else if (auto* item = qobject_cast<KTTabViewItem*>(target))
        view = item->view();
    else
        view = qobject_cast<QWidget*>(target);
    KTToolbar* previous = host->windowToolbar();
    const bool visible = previous ? previous->isVisible() : true;
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    auto* delegate = dynamic_cast<KTToolbarDelegate*>(identified ? identified->controller() : nullptr);
    if (delegate) {
        auto* toolbar = new KTToolbar(identified->identifier() + QStringLiteral(" Toolbar"));
        toolbar->setDelegate(delegate);
        toolbar->setAllowsUserCustomization(true);
        toolbar->setAutosavesConfiguration(true);
        toolbar->setShowsBaselineSeparator(host->isTabBarHidden());
        toolbar->setVisible(visible);
        host->setWindowToolbar(toolbar);
        return;
    }
    if (previous && previous->identifier() == kStandardToolbar)
        return;
    auto* standard = new DVStandardToolbar(this);
    standard->toolbar()->setVisible(visible);
    host->setWindowToolbar(standard->toolbar());
}

void MyDocument::tabViewWillSelect(KTTabView* tabView, KTTabViewItem* item)
{
    if (ignoreTabCleanups_)
        return;
    KTTabViewItem* old = tabView ? tabView->selectedTabViewItem() : nullptr;
    cleanUpController(controllerOfView(old ? old->view() : nullptr), changesElsewhere_ > 0 ? TabWork::Storing : TabWork::Leaving);
    if (auto* c = dynamic_cast<DVTabRefresh*>(controllerOfView(item ? item->view() : nullptr)))
        c->refresh();
}

void MyDocument::tabViewDidSelect(KTTabView*, KTTabViewItem* item)
{
    if (ignoreTabCleanups_)
        return;
    refreshToolbar(item);
    followShownKind(*this);
}

void MyDocument::tabViewDidClose(KTTabView*, KTTabViewItem* item)
{
    if (ignoreTabCleanups_ || !item)
        return;
    cleanUpView(item->view());
}

KTTabViewItem* MyDocument::tabViewItemWithController(const QObject* controller) const
{
    if (!tabView_ || !controller)
        return nullptr;
    for (KTTabViewItem* item : tabView_->tabViewItems())
        if (controllerOfView(item->view()) == controller)
            return item;
    return nullptr;
}

KTDict MyDocument::dictionaryForName(const QString& name, const QString& type)
{
    const QString kind = TBTabManager::objectKindForTabType(type);
    KTList list;
    if (kind == DVTableItemType)
        list = tables_;
    else if (kind == DVQueryItemType)
        list = queries_;
    else if (kind == DVFormItemType)
        list = forms_;
    else if (kind == DVReportItemType)
        list = reports_;
    else if (kind == DVScriptItemType)
        list = scripts_;
    else
        return {};
    return firstNamed(list, QStringLiteral("Name"), name);
}

QPixmap MyDocument::smallImageForType(const QString& kind)
{
    static const std::pair<const char*, const char*> images[] = {
        {"Overview", "Overview 16"}, {"Table", "Tables small"}, {"Quer", "Queries small"},
        {"Form", "Forms small"}, {"Report", "Reports small"}, {"Script", "Scripts small"},
        {"Browser", "Globe"}, {"Relationship", "Relationships 16"}};
    for (const auto& [prefix, image] : images)
        if (kind.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return KTImage::named(QString::fromLatin1(image));
    if (kind.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0)
        return KTImage::named(QStringLiteral("Command Line 16"));
    return {};
}

void MyDocument::addNewTab(QObject*)
{
    if (tabBar2_)
        tabBar2_->addButton(nullptr);
}

void MyDocument::closeTab(QObject*)
{
    KTTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    if (auto* ident = item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr)
        ident->close();
}

void MyDocument::closeTabButton(QObject* sender)
{
    RNBlockAnimator::doDisableSlowSpeed();
    closeTab(sender);
}

void MyDocument::previousTab(QObject*)
{
    if (tabView_)
        tabView_->selectPreviousTabViewItem();
}

void MyDocument::nextTab(QObject*)
{
    if (tabView_)
        tabView_->selectNextTabViewItem();
}

bool MyDocument::validateUserInterfaceItem(const QString& action) const
{
    KTTabViewItem* item = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    const int index = tabView_ ? tabView_->indexOfTabViewItem(item) : -1;
    if (action == QLatin1String("closeTabButton:")) {
        auto* ident = item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr;
        return !(ident && !ident->canClose());
    }
    if (action == QLatin1String("previousTab:"))
        return index > 0;
    if (action == QLatin1String("nextTab:"))
        return index >= 0 && index + 1 < tabView_->numberOfTabViewItems();
    if (action == QLatin1String("runPageLayout:")) {
        QWidget* view = selectedView(*this);
        return DVNSIdentifiedView::identifier(view) == DVTabType::Report
               && dynamic_cast<DVTabPageLayout*>(controllerOfView(view));
    }
    if (action == QLatin1String("print:")) {
        const auto* printing = dynamic_cast<DVTabPrint*>(controllerOfView(selectedView(*this)));
        return printing && printing->mayPrintNow();
    }
    if (action == QLatin1String("switchToChooserViewButton:"))
        return DVChooserView::listsMode(myMode());
    return true;
}

void MyDocument::printShownView()
{
    if (auto* c = dynamic_cast<DVTabPrint*>(controllerOfView(selectedView(*this))))
        c->printView();
}

bool MyDocument::respondsToFindPanelAction() const
{
    return dynamic_cast<DVTabFindPanelAction*>(controllerOfView(selectedView(*this)));
}

void MyDocument::performFileFindPanelAction(QObject* sender)
{
    if (auto* c = dynamic_cast<DVTabFindPanelAction*>(controllerOfView(selectedView(*this))))
        c->performFileFindPanelAction(sender);
}

bool MyDocument::validateFileFindPanelAction(QObject* sender) const
{
    auto* c = dynamic_cast<DVTabFindPanelAction*>(controllerOfView(selectedView(*this)));
    return c && c->validateFileFindPanelAction(sender);
}

void MyDocument::runPageLayout(QObject*)
{
    QWidget* view = selectedView(*this);
    if (DVNSIdentifiedView::identifier(view) != DVTabType::Report)
        return;
    if (auto* c = dynamic_cast<DVTabPageLayout*>(controllerOfView(view)))
        c->startPageLayoutSheet();
}

// ---- Revert to Saved --------------------------------------------------------------------------

QList<MyDocument::ReopenedTab> MyDocument::closeTabsForRevert()
{
    QList<ReopenedTab> tabs;
    if (!tabView_)
        return tabs;
    KTTabViewItem* selected = tabView_->selectedTabViewItem();
    QList<KTTabViewItem*> items;
    for (int i = 0; i < tabView_->numberOfTabViewItems(); ++i) {
        KTTabViewItem* item = tabView_->tabViewItemAtIndex(i);
        auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier());
        tabs.append({ident ? ident->type() : DVNSIdentifiedView::identifier(item->view()), item->label(), item == selected});
        items.append(item);
    }
    // The others first, so that the selection never moves to a tab that is about to go.
    items.removeOne(selected);
    if (selected)
        items.append(selected);
    // Nothing is cleaned up or refreshed on the way out: the edits are being thrown away.
    const bool ignoring = ignoreTabCleanups_;
    ignoreTabCleanups_ = true;
    for (KTTabViewItem* item : items)
        delete item;  // its view, and with it the controller, goes now
    ignoreTabCleanups_ = ignoring;
    return tabs;
}

void MyDocument::reopenTabsAfterRevert(const QList<ReopenedTab>& tabs)
{
    if (!tabManager())
        return;
    auto has = [](const KTList& list, const QString& name) {
        return !name.isEmpty() && !firstNamed(list, QStringLiteral("Name"), name).isNull();
    };
    int selectedIndex = -1;
    for (const ReopenedTab& tab : tabs) {
        const int before = tabView_ ? tabView_->numberOfTabViewItems() : 0;
        const QString& type = tab.type;
        if (type == DVTabType::Overview)
            switchToOverview();
        else if (type == DVTabType::TableDesign && has(tables_, tab.name))
            switchToTableDesignView(tab.name);
        else if (type == DVTabType::TableEdit && has(tables_, tab.name))
            switchToTableEditView(tab.name);
        else if (type == DVTabType::FormDesign && has(forms_, tab.name))
            switchToFormDesignView(tab.name);
        else if (type == DVTabType::FormData && has(forms_, tab.name))
            switchToFormDataView(tab.name);
        else if (type == DVTabType::Report && has(reports_, tab.name))
            switchToReportView(tab.name);
        else if (type == DVTabType::ScriptEditor && has(scripts_, tab.name))
            switchToScriptView(tab.name);
        else if (type == DVTabType::SQL)
            switchToSQLView();
        else if (type == DVTabType::Relationship)
            switchToRelationshipsView();
        else
            continue;  // a view of nothing that still exists, or of a web page or a user
        if (tab.selected && tabView_ && tabView_->numberOfTabViewItems() > before)
            selectedIndex = tabView_->numberOfTabViewItems() - 1;
    }
    if (!tabView_ || tabView_->numberOfTabViewItems() == 0)
        switchToOverview();
    else if (selectedIndex >= 0)
        tabView_->selectTabViewItemAtIndex(selectedIndex);
}

void MyDocument::registerForRecovery() { new DVRegisterer(mainWindow(), databaseInfo_); }
