#include "fuzz/KTCrashLedger.h"

#include "app/KTDocumentController.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "document/MyDocument.h"
#include "fuzz/KTCrashActors.h"
#include "fuzz/KTCrashDocument.h"
#include "fuzz/KTCrashWatchdog.h"
#include "platform/KTDocumentBase.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <utility>

namespace {

// Turns an edit waits, after its last gesture, for its value or the program's words.
constexpr int kTurnsToDecide = 60;

QString shown(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("nothing");
    QString text = value.toString();
    if (text.size() > 60)
        text = text.left(60) + QStringLiteral("…");
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("“%1”").arg(text);
}

QString quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

}  // namespace

QVariant KTCrashLedger::Table::value(qint64 id, const QString& column) const
{
    const int at = int(columns.indexOf(column));
    const auto row = rows.constFind(id);
    return at < 0 || row == rows.constEnd() ? QVariant() : row->value(at);
}

KTCrashLedger::Table KTCrashLedger::read(const QString& databasePath, const QString& table, bool immutable,
                                         const QHash<QString, QString>& renamed)
{
    Table t;
    // The walk's own reads are not the program's: reads made to fail stay the program's.
    const KTCrashActors::OwnReads own;
    sqlite3* db = nullptr;
    const QString uri = QUrl::fromLocalFile(databasePath).toString(QUrl::FullyEncoded)
        + (immutable ? QStringLiteral("?mode=ro&immutable=1") : QStringLiteral("?mode=ro"));
    if (sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        t.error = QStringLiteral("cannot open %1: %2").arg(databasePath, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return t;
    }
    sqlite3_busy_timeout(db, 1000);
    sqlite3_stmt* stmt = nullptr;
    const QString sql = QStringLiteral("SELECT * FROM %1").arg(quoted(table));
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        t.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return t;
    }
    const int n = sqlite3_column_count(stmt);
    int idColumn = -1;
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        t.columns << renamed.value(name, name);
        if (name == QLatin1String("id"))
            idColumn = i;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(stmt, i))); break;
            case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(stmt, i)); break;
            case SQLITE_NULL: row << QVariant(); break;
            case SQLITE_BLOB: row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i))); break;
            default:
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                  sqlite3_column_bytes(stmt, i)));
            }
        }
        if (idColumn >= 0)
            t.rows.insert(row.at(idColumn).toLongLong(), row);
    }
    if (rc != SQLITE_DONE)
        t.error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return t;
}

bool KTCrashLedger::sameStored(const QVariant& stored, const QString& expected, const QString& type)
{
    const bool none = !stored.isValid() || stored.isNull() || stored.toString().isEmpty();
    if (expected.isEmpty() || none)
        return expected.isEmpty() && none;
    if (type == QLatin1String("Number") || type == QLatin1String("Date")) {
        bool ok1 = false, ok2 = false;
        const double a = stored.toDouble(&ok1);
        const double b = expected.toDouble(&ok2);
        if (!ok1 || !ok2)
            return stored.toString() == expected;
        return std::fabs(a - b) <= (type == QLatin1String("Date") ? 1.0 : 1e-9 * std::max(1.0, std::fabs(b)));
    }
    return stored.toString() == expected;
}

KTCrashLedger* KTCrashLedger::current_ = nullptr;

int KTCrashLedger::traceStatement(unsigned type, void*, void* statement, void*)
{
    // Only the window's thread looks at the ledger: statements of other threads go by untouched.
    if (type != SQLITE_TRACE_STMT || QThread::currentThread() != qApp->thread())
        return 0;
    KTCrashLedger* ledger = current_;
    if (!ledger || !ledger->edit_ || ledger->addTold_)
        return 0;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const QString text = sql ? QString::fromUtf8(sql).trimmed() : QString();
    // A record added to the edit's table (named as SQLite compares names); rows copied from
    // another table (the designer rebuilding it) are no new records.
    static const QRegularExpression insert(QStringLiteral("^INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO\\s+(?:main\\.)?[`\"\\[]?([^`\"\\]\\s(]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch into = insert.match(text);
    if (!into.hasMatch() || into.captured(1).compare(ledger->edit_->table, Qt::CaseInsensitive) != 0
        || text.contains(QLatin1String(" SELECT "), Qt::CaseInsensitive))
        return 0;
    // Return and Tab after the last row add one, and a script running adds as it pleases.
    static const QStringList movingOn = {QStringLiteral("Return"), QStringLiteral("Enter"), QStringLiteral("Tab")};
    if (movingOn.contains(ledger->edit_->commit))
        return 0;
    for (const KTDocumentBase* document : KTDocumentController::sharedDocumentController()->documents())
        if (document->scriptRuns() > 0)
            return 0;
    ledger->addTold_ = true;
    std::fprintf(stderr, "crash finder: the program adds a record to “%s” during the edit of step %d (%s), from:\n",
                 qPrintable(ledger->edit_->table), ledger->editStep_, qPrintable(text.left(120)));
    KTCrashWatchdog::printStack();
    return 0;
}

KTCrashLedger::KTCrashLedger(QObject* parent)
    : QObject(parent)
{
    current_ = this;
    qApp->installEventFilter(this);
    KTDocumentBase::setSaveStepHook([this](const QString& step) {
        if (step == QLatin1String("written"))
            writtenSeq_ = acceptSeq_;
    });
    // A save or a close (a script's too) brings in what is being typed, as leaving the field
    // would: an Escape that comes after it has nothing left to cancel.
    KTDocumentBase::setEditsTakenHook([this](KTDocumentBase* document) {
        if (edit_ && edit_->doc == document && !takenByDocument_) {
            takenByDocument_ = true;
            notes_ << QStringLiteral("the document brought in what was being typed (a save or a close)");
        }
    });
}

KTCrashLedger::~KTCrashLedger()
{
    current_ = nullptr;
    KTDocumentBase::setSaveStepHook({});
    KTDocumentBase::setEditsTakenHook({});
}

bool KTCrashLedger::eventFilter(QObject* watched, QEvent* event)
{
    // The program's words while an edit is checked: an alert or sheet, a line beside a cell.
    if (edit_ && event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (auto* box = qobject_cast<QMessageBox*>(w))
            words_ << box->text() + QLatin1Char(' ') + box->informativeText();
        else if (w->windowType() == Qt::ToolTip)
            if (auto* label = qobject_cast<QLabel*>(w))
                words_ << label->text();
    }
    return QObject::eventFilter(watched, event);
}

QString KTCrashLedger::workingCopyOf(MyDocument* doc) const
{
    return doc && doc->database() ? doc->database()->path() : QString();
}

void KTCrashLedger::watchDocuments()
{
    watched_.removeAll(nullptr);
    for (KTDocumentBase* base : KTDocumentController::sharedDocumentController()->documents()) {
        auto* doc = qobject_cast<MyDocument*>(base);
        if (!doc || watched_.contains(doc))
            continue;
        watched_ << doc;
        pathOf_.insert(doc, doc->filePath());
        connect(doc, &KTDocumentBase::saved, this, [this, doc](const QString& path) { saved(doc, path); });
        connect(doc, &KTDocumentBase::willRevert, this, [this, doc] {
            // What was not saved goes back to what the package holds.
            QList<Entry>& list = entries_[doc];
            list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return !e.saved; }), list.end());
        });
        connect(doc, &KTDocumentBase::documentClosed, this, [this, doc] {
            // The saved edits stay in the package, for its next opening.
            const QString path = pathOf_.value(doc);
            QList<Entry> kept;
            for (const Entry& e : entries_.value(doc))
                if (e.saved)
                    kept << e;
            if (!path.isEmpty() && !kept.isEmpty()) {
                closedPackages_[path] = kept;
                packageOrder_.removeAll(path);
                packageOrder_ << path;
            }
            entries_.remove(doc);
            pathOf_.remove(doc);
        });
        connect(doc, &QObject::destroyed, this, [this, doc] {
            entries_.remove(doc);
            pathOf_.remove(doc);
        });
    }
}

void KTCrashLedger::saved(MyDocument* doc, const QString& path)
{
    if (edit_ && edit_->doc == doc) {
        savedDuringEdit_ = true;
        savedPathDuringEdit_ = path;
    }
    const QString own = QFileInfo(doc->filePath()).absoluteFilePath();
    const QString target = QFileInfo(path).absoluteFilePath();
    const bool inPlace = target == own;
    // A package saved over (Save As onto it) holds this document now, no more what it held.
    if (closedPackages_.remove(target) > 0)
        packageOrder_.removeAll(target);
    QList<Entry>& list = entries_[doc];
    // What was accepted after the package was written (while the save waited) is not in it.
    const int written = std::exchange(writtenSeq_, -1);
    const auto inPackage = [written](const Entry& e) { return written < 0 || e.seq <= written; };
    if (inPlace) {
        for (Entry& e : list)
            if (inPackage(e))
                e.saved = true;
        pathOf_.insert(doc, own);
    }
    // Only what the working copy still holds is looked for: another writer may have changed or
    // deleted a record since it was typed (its change is what was saved then). Checked as the
    // save ends, before anything else writes (a document that closes at once takes its entries
    // to the closed package as they are then).
    QList<Entry> current;
    QHash<QString, Table> working;
    for (const Entry& e : list) {
        if (!working.contains(e.table))
            working.insert(e.table, read(workingCopyOf(doc), e.table, false, renamed_.value(e.table)));
        const Table& t = working[e.table];
        if (t.ok() && t.rows.contains(e.id) && sameStored(t.value(e.id, e.field), e.stored, e.type))
            current << e;
        else if (!t.ok() && !t.error.startsWith(QLatin1String("no such table")))
            current << e;  // unknown: kept, and not looked for in the package now
        // (a table the document no longer has, deleted or renamed, takes its entries with it)
    }
    if (inPlace)
        list = current;
    QList<Entry> known;
    for (const Entry& e : current)
        if (working.value(e.table).ok() && inPackage(e))
            known << e;
    const QString finding = checkPackage(path, known, QStringLiteral("after it was saved"));
    if (!finding.isEmpty())
        findings_ << finding;
}

QString KTCrashLedger::checkPackage(const QString& packagePath, const QList<Entry>& entries, const QString& when)
{
    if (entries.isEmpty())
        return QString();
    const QString file = packagePath + QStringLiteral("/MainDatabase");
    QHash<QString, Table> tables;
    QStringList missing;
    for (const Entry& e : entries) {
        if (!tables.contains(e.table))
            tables.insert(e.table, read(file, e.table, true, renamed_.value(e.table)));
        const Table& t = tables[e.table];
        if (!t.ok()) {
            missing << QStringLiteral("the table “%1” of the package could not be read: %2").arg(e.table, t.error);
            continue;
        }
        if (!t.rows.contains(e.id)) {
            missing << QStringLiteral("record %1 of “%2” (its %3 typed at step %4) is not in the package")
                           .arg(e.id)
                           .arg(e.table, e.field)
                           .arg(e.step);
            continue;
        }
        const QVariant v = t.value(e.id, e.field);
        if (!sameStored(v, e.stored, e.type))
            missing << QStringLiteral("record %1 of “%2” holds %3 in “%4” where %5 was typed and accepted at step %6")
                           .arg(e.id)
                           .arg(e.table, shown(v), e.field, shown(e.stored))
                           .arg(e.step);
    }
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("The package %1 %2 lacks what the walk saw accepted:\n  %3")
        .arg(packagePath, when, missing.join(QStringLiteral("\n  ")));
}

QString KTCrashLedger::checkPackageBeforeOpening(const QString& packagePath)
{
    const QString path = QFileInfo(packagePath).absoluteFilePath();
    const QList<Entry> entries = closedPackages_.take(path);
    packageOrder_.removeAll(path);
    return checkPackage(path, entries, QStringLiteral("as the program starts again on it"));
}

QStringList KTCrashLedger::packagesWithEdits() const { return packageOrder_; }

QString KTCrashLedger::describe(const Edit& edit) const
{
    return QStringLiteral("“%1” typed into the %2 of “%3” of record %4 of the table “%5”, then %6")
        .arg(edit.typed, edit.surface, edit.field)
        .arg(edit.id)
        .arg(edit.table, edit.commit);
}

QString KTCrashLedger::storedFor(MyDocument* doc, const QString& table, const QString& field, qint64 id, const QVariant& value)
{
    // As the write makes it: a Number field's design may make the value whole or positive (with a
    // beep), as its checks do before the write (the checks write nothing).
    KTDatabase* db = doc->database();
    QString stored = db->nativeToDb(value, table, field, false);
    if (db->typeForTable(table, field) == QLatin1String("Number")) {
        QString adjusted;
        if (!db->checkNativeValue(value, table, field, QString::number(id), db->fieldDesign(table, field), &adjusted))
            stored = adjusted;
    }
    return stored;
}

void KTCrashLedger::beginEdit(const Edit& edit, int step)
{
    edit_.reset();
    if (!edit.doc)
        return;
    const KTFieldFormatting formatting(*edit.doc->database(), edit.table, edit.field);
    fieldType_ = formatting.type();
    const std::optional<QVariant> expected = formatting.valueFromTypedText(edit.typed);
    takesText_ = expected.has_value();
    expectedStored_ = expected ? storedFor(edit.doc, edit.table, edit.field, edit.id, *expected) : QString();
    before_ = read(workingCopyOf(edit.doc), edit.table, false, renamed_.value(edit.table));
    if (!before_.ok())
        return;  // nothing to compare with (reads fail): the edit goes unchecked
    edit_ = edit;
    editStep_ = step;
    if (KTDatabase* database = edit.doc->database(); database && database->handle())
        sqlite3_trace_v2(database->handle(), SQLITE_TRACE_STMT, &KTCrashLedger::traceStatement, nullptr);
    turnsSinceCommit_ = -1;
    oldValue_ = before_.value(edit.id, edit.field);
    words_.clear();
    notes_.clear();
    interrupted_ = false;
    typedAtFirst_ = edit.typed;
    outsideDeleted_.clear();
    outsideInserted_.clear();
    outsideUpdated_.clear();
    savedDuringEdit_ = false;
    takenByDocument_ = false;
    addTold_ = false;
    leftAfterEscape_ = false;
    savedPathDuringEdit_.clear();
    // A script still running as the edit begins (one the person ran a step before) writes
    // during it as it pleases.
    scriptRan_ = false;
    for (const KTDocumentBase* base : KTDocumentController::sharedDocumentController()->documents())
        if (base->scriptRuns() > 0)
            scriptRan_ = true;
}

void KTCrashLedger::abandonEdit(const QString&)
{
    edit_.reset();
}

void KTCrashLedger::retarget(qint64 id)
{
    if (!edit_ || edit_->id == id)
        return;
    std::fprintf(stderr, "crash finder: the click reached record %lld (record %lld showed there as the step began)\n",
                 (long long)id, (long long)edit_->id);
    edit_->id = id;
    oldValue_ = before_.value(id, edit_->field);
}

void KTCrashLedger::setTyped(const QString& typed)
{
    if (!edit_ || !edit_->doc || !edit_->doc->database())
        return;
    // A grid's editor ends as its window loses the keys (another window came up while the person
    // typed): what was typed so far is stored, and the rest of the keys begin an edit of their own,
    // which the gesture that ends the edit then ends. The edit is then checked for what it can be:
    // the record holds a start of what was typed, and no other record changed.
    // A form's field ends the same way as its window loses the keys, keeping them after.
    if (edit_->surface == QLatin1String("grid cell") || edit_->surface == QLatin1String("form field")) {
        const bool cut = !typed.isEmpty() && typed.size() < typedAtFirst_.size() && typedAtFirst_.endsWith(typed);
        const Table now = readsFail_ ? Table{{}, {}, QStringLiteral("reads fail")}
                                     : read(workingCopyOf(edit_->doc), edit_->table, false, renamed_.value(edit_->table));
        const QVariant value = now.ok() ? now.value(edit_->id, edit_->field) : oldValue_;
        const bool storedEarly = now.ok() && now.rows.contains(edit_->id) && !(value == oldValue_ && value.isNull() == oldValue_.isNull())
            && !outsideUpdated_.contains({edit_->id, edit_->field}) && !scriptRan_;
        if (cut || storedEarly) {
            interrupted_ = true;
            std::fprintf(stderr, "crash finder: the editor of step %d ended before its gesture (%s)\n", editStep_,
                         cut ? "the keys' last part began an editor of their own" : "its value was stored as it was typed");
            notes_ << QStringLiteral("the editor ended before the gesture that ends it, as its window lost the keys");
        }
    }
    edit_->typed = typed;
    const KTFieldFormatting formatting(*edit_->doc->database(), edit_->table, edit_->field);
    const std::optional<QVariant> expected = formatting.valueFromTypedText(typed);
    takesText_ = expected.has_value();
    expectedStored_ = expected ? storedFor(edit_->doc, edit_->table, edit_->field, edit_->id, *expected) : QString();
}

void KTCrashLedger::note(const QString& words)
{
    if (edit_)
        notes_ << words;
}

void KTCrashLedger::interrupt(const QString& why)
{
    if (!edit_ || interrupted_)
        return;
    interrupted_ = true;
    std::fprintf(stderr, "crash finder: the editor of step %d ended before its gesture (%s)\n", editStep_, qPrintable(why));
    notes_ << why;
}

void KTCrashLedger::leftAfterEscape(int step)
{
    if (!edit_ || editStep_ != step || leftAfterEscape_)
        return;
    leftAfterEscape_ = true;
    const QWidget* to = QApplication::focusWidget();
    const QString words = QStringLiteral("the field lost the keys after Escape, what was typed still in it (to %1 in %2)")
                              .arg(to ? QString::fromLatin1(to->metaObject()->className()) : QStringLiteral("no widget"),
                                   to ? QString::fromLatin1(to->window()->metaObject()->className()) : QStringLiteral("no window"));
    std::fprintf(stderr, "crash finder: %s\n", qPrintable(words));
    notes_ << words;
}

void KTCrashLedger::committed()
{
    if (edit_)
        turnsSinceCommit_ = 0;
}

void KTCrashLedger::noteOutsideChange(const QString& table, const QSet<qint64>& deleted, const QSet<qint64>& inserted,
                                      const QSet<QPair<qint64, QString>>& updated)
{
    if (!edit_ || edit_->table != table)
        return;
    outsideDeleted_ += deleted;
    outsideInserted_ += inserted;
    outsideUpdated_ += updated;
}

void KTCrashLedger::noteRenamedColumn(const QString& table, const QString& documentName, const QString& nameInFile)
{
    // Kept once known: a package saved while the column had the other name holds it so.
    if (nameInFile != documentName)
        renamed_[table].insert(nameInFile, documentName);
}

QString KTCrashLedger::poll()
{
    for (const KTDocumentBase* base : KTDocumentController::sharedDocumentController()->documents())
        if (base->scriptRuns() > 0)
            scriptRan_ = true;
    if (!findings_.isEmpty())
        return findings_.takeFirst();
    if (!edit_ || turnsSinceCommit_ < 0)
        return QString();
    ++turnsSinceCommit_;
    if (readsFail_)
        return QString();  // decided once the ledger can read again
    return decide();
}

QString KTCrashLedger::decide()
{
    Edit& e = *edit_;
    if (!e.doc || e.doc->isClosed()) {
        // The document went with the edit (closed, or its script closed it): when it was saved
        // on its way, the package holds the value, or the program said why not.
        const Edit done = e;
        const bool check = savedDuringEdit_ && takesText_ && words_.isEmpty() && !done.typed.trimmed().isEmpty()
            && done.commit != QLatin1String("Escape") && !sameStored(oldValue_, expectedStored_, fieldType_);
        const QString path = savedPathDuringEdit_;
        const int step = editStep_;
        edit_.reset();
        ++checked_;
        if (!check)
            return QString();
        const Entry entry{done.table, done.id, done.field, fieldType_, expectedStored_, true, step};
        const QString missing = checkPackage(path, {entry}, QStringLiteral("when its document was saved and closed"));
        return missing.isEmpty() ? QString()
                                 : QStringLiteral("A typed value was lost: %1 (the edit began at step %2).\n%3")
                                       .arg(describe(done))
                                       .arg(step)
                                       .arg(missing);
    }
    const Table after = read(workingCopyOf(e.doc), e.table, false, renamed_.value(e.table));
    if (!after.ok()) {
        if (turnsSinceCommit_ < kTurnsToDecide)
            return QString();
        edit_.reset();
        return QString();
    }
    const bool scripts = scriptRan_;
    const auto byScript = [scripts](const QVariant& value) {
        return scripts && value.toString().startsWith(QLatin1String(KTCrashDocument::kScriptMark));
    };
    QStringList others;
    // Rows gone and rows come, but for those of the other writers.
    for (auto it = before_.rows.constBegin(); it != before_.rows.constEnd(); ++it)
        if (!after.rows.contains(it.key()) && !outsideDeleted_.contains(it.key()))
            others << QStringLiteral("record %1 was deleted").arg(it.key());
    // Return or Tab at the grid's last row adds a record to go on in: a new record that holds
    // nothing typed.
    const bool mayAdd = e.surface == QLatin1String("grid cell")
        && (e.commit == QLatin1String("Return") || e.commit == QLatin1String("Enter") || e.commit == QLatin1String("Tab"));
    for (auto it = after.rows.constBegin(); it != after.rows.constEnd(); ++it) {
        if (before_.rows.contains(it.key()) || outsideInserted_.contains(it.key()) || scripts)
            continue;
        // (the new record may hold the typed value as its default: a fault only when the
        // record typed into does not hold it)
        const QVariant typedThere = after.value(it.key(), e.field);
        const bool landedThere = !expectedStored_.isEmpty() && sameStored(typedThere, expectedStored_, fieldType_)
            && !sameStored(after.value(e.id, e.field), expectedStored_, fieldType_);
        if (!mayAdd || landedThere)
            others << QStringLiteral("record %1 was added%2").arg(it.key()).arg(mayAdd ? QStringLiteral(", holding what was typed") : QString());
    }
    bool targetChanged = false;
    QVariant newValue;
    for (auto it = before_.rows.constBegin(); it != before_.rows.constEnd(); ++it) {
        const auto now = after.rows.constFind(it.key());
        if (now == after.rows.constEnd())
            continue;
        for (const QString& column : after.columns) {
            const int was = int(before_.columns.indexOf(column));
            const int is = int(after.columns.indexOf(column));
            if (was < 0 || is < 0)
                continue;
            const QVariant a = it->value(was);
            const QVariant b = now->value(is);
            if (a == b && a.isNull() == b.isNull())
                continue;
            if (it.key() == e.id && column == e.field) {
                targetChanged = true;
                newValue = b;
                continue;
            }
            if (outsideUpdated_.contains({it.key(), column}) || byScript(b) || e.underWay.contains({it.key(), column}))
                continue;
            others << QStringLiteral("record %1's “%2” changed from %3 to %4").arg(it.key()).arg(column, shown(a), shown(b));
        }
    }
    const bool gone = !after.rows.contains(e.id);
    // The text the Data window held for the cell, written as it was left.
    const std::optional<QString> held = e.heldText.contains({e.id, e.field})
        ? std::optional<QString>(e.heldText.value({e.id, e.field}))
        : std::nullopt;
    const auto heldThere = [held](const QVariant& value) { return held && value.toString() == *held; };
    if (interrupted_ && (targetChanged || !others.isEmpty() || turnsSinceCommit_ >= 4)) {
        // An edit its window ended early: the record holds a start of what was typed (a Text
        // field; other types read a start of their text as they may), and nothing else changed.
        ++checked_;
        const Edit done = e;
        const int step = editStep_;
        const QString typedAtFirst = typedAtFirst_;
        edit_.reset();
        QStringList wrong = others;
        if (targetChanged && fieldType_ == QLatin1String("Text") && !outsideUpdated_.contains({done.id, done.field})
            && !byScript(newValue) && !heldThere(newValue) && !typedAtFirst.startsWith(newValue.toString())
            && newValue.toString() != done.typed)
            wrong << QStringLiteral("the editor ended early, and the record now holds %1, no start of what was typed")
                         .arg(shown(newValue));
        std::fprintf(stderr, "crash finder: the edit of step %d, ended early: %s\n", step,
                     qPrintable(targetChanged ? QStringLiteral("stored %1").arg(shown(newValue)) : QStringLiteral("nothing stored")));
        if (wrong.isEmpty())
            return QString();
        return QStringLiteral("A write did not land where it was aimed: %1 (the edit began at step %2):\n  %3")
            .arg(describe(done))
            .arg(step)
            .arg(wrong.join(QStringLiteral("\n  ")));
    }
    // A line beside the cell shown again while the same line still showed (the tip is reused
    // then, with no new showing of its own).
    if (words_.isEmpty() && QToolTip::isVisible() && QToolTip::text().contains(QStringLiteral("\u201C%1\u201D").arg(e.field)))
        words_ << QToolTip::text();
    const bool words = !words_.isEmpty();
    const bool expected = takesText_;
    const QString expectedStored = expectedStored_;
    // A Number field cleared holds 0, as it always has, or nothing.
    const bool clearedNumber = expected && expectedStored.isEmpty() && fieldType_ == QLatin1String("Number");
    const auto holdsTyped = [&](const QVariant& value) {
        return sameStored(value, expectedStored, fieldType_)
            || (clearedNumber && sameStored(value, QStringLiteral("0"), fieldType_));
    };
    // Not yet decided: the value may still come (a write that waited for another), or words.
    if (!targetChanged && !words && others.isEmpty() && e.commit != QLatin1String("Escape")
        && turnsSinceCommit_ < (e.mustEnd ? kTurnsToDecide : 4) && !(expected && holdsTyped(oldValue_)))
        return QString();

    ++checked_;
    const Edit done = e;
    const int step = editStep_;
    const QStringList said = words_;
    edit_.reset();
    QStringList wrong = others;
    if (targetChanged && done.surface == QLatin1String("list editor")) {
        // The entry typed after the list's + is among the list's entries.
        // (The entry its + added is written at once; the entry typed into it may then be refused
        // in words, a disk that fails its reads, say.)
        if (!outsideUpdated_.contains({done.id, done.field}) && !byScript(newValue) && said.isEmpty()
            && !KTDatabase::arrayFromList(newValue.toString()).contains(done.typed))
            wrong << QStringLiteral("the list now holds %1, without the entry typed").arg(shown(newValue));
        else
            ++accepted_;
    } else if (targetChanged) {
        const bool overwritten = outsideUpdated_.contains({done.id, done.field}) || byScript(newValue) || heldThere(newValue);
        if (done.commit == QLatin1String("Escape") && !overwritten && !takenByDocument_ && !leftAfterEscape_)
            wrong << QStringLiteral("the edit was cancelled with Escape, yet the record now holds %1 (it held %2)")
                         .arg(shown(newValue), shown(oldValue_));
        else if (!expected && !overwritten)
            wrong << QStringLiteral("the field takes no such text, yet the record now holds %1 (it held %2)")
                         .arg(shown(newValue), shown(oldValue_));
        else if (expected && !overwritten && !holdsTyped(newValue))
            wrong << QStringLiteral("the record now holds %1 where the field reads the text as %2")
                         .arg(shown(newValue), shown(expectedStored));
        else if (expected && !overwritten) {
            ++accepted_;
            if (!savedDuringEdit_ && !done.doc->isDocumentEdited())
                wrong << QStringLiteral("the value was stored, but the document does not count it as a change: "
                                        "closing it would not offer to save it");
            else {
                // The newest accepted value of a cell is the one kept.
                QList<Entry>& list = entries_[done.doc];
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](const Entry& e) {
                                              return e.table == done.table && e.id == done.id && e.field == done.field;
                                          }),
                           list.end());
                list.append(Entry{done.table, done.id, done.field, fieldType_, newValue.toString(), false, step, ++acceptSeq_});
            }
        }
    } else if (done.commit != QLatin1String("Escape") && !words && done.mustEnd) {
        if (!gone && done.stillTyped && done.stillTyped(done.id, done.typed))
            std::fprintf(stderr, "crash finder: the edit of step %d is still in its editor\n", step);
        else if (gone && !(expected && holdsTyped(oldValue_)))
            wrong << QStringLiteral("the record went (another writer deleted it) and the program said nothing");
        else if (!expected)
            wrong << QStringLiteral("the field takes no such text: nothing was stored, and the program said nothing");
        else if (!sameStored(oldValue_, expectedStored, fieldType_) && !done.typed.trimmed().isEmpty())
            wrong << QStringLiteral("the record still holds %1 and the program said nothing").arg(shown(oldValue_));
    }
    std::fprintf(stderr, "crash finder: the edit of step %d: %s\n", step,
                 qPrintable(targetChanged ? QStringLiteral("stored %1").arg(shown(newValue))
                            : !said.isEmpty() ? QStringLiteral("refused: %1").arg(said.join(QStringLiteral(" / ")).left(120))
                            : gone ? QStringLiteral("its record went")
                                   : QStringLiteral("nothing stored (%1, typed %2)").arg(done.commit, shown(done.typed))));
    if (wrong.isEmpty())
        return QString();
    // The record as it was and as it is, field by field.
    const auto record = [](const Table& t, qint64 id) {
        QStringList fields;
        const auto row = t.rows.constFind(id);
        for (int i = 0; row != t.rows.constEnd() && i < t.columns.size(); ++i)
            fields << t.columns.at(i) + QLatin1Char('=') + shown(row->value(i));
        return fields.isEmpty() ? QStringLiteral("(none)") : fields.join(QStringLiteral(", "));
    };
    return QStringLiteral("A write did not land where it was aimed: %1 (the edit began at step %2%3):\n  %4\n"
                          "  record %5 before: %6\n  record %5 after: %7%8")
        .arg(describe(done))
        .arg(step)
        .arg(said.isEmpty() ? QString() : QStringLiteral("; the program said: ") + said.join(QStringLiteral(" / ")))
        .arg(wrong.join(QStringLiteral("\n  ")))
        .arg(done.id)
        .arg(record(before_, done.id), record(after, done.id),
             notes_.isEmpty() ? QString() : QStringLiteral("\n  ") + notes_.join(QStringLiteral("\n  ")));
}
