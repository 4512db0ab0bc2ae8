/*
 * Shows a document's backup destinations in a window, edits them, and copies the saved document to
 * them. Selecting a row fills the controls while filling_ is raised; a user's change then runs a
 * small action that puts its value into the selected entry through store() and marks the document
 * changed. A backup goes from manuallyDoBackup() through backUpRow() and backUp() to
 * backUpEntries(), while chooseAndBackUp() enters at backUp() without this window. Questions are
 * asked without blocking, so whatever continues after an answer holds guarded pointers and looks
 * at the document afresh.
 */
#include "exchange/DVBackup.h"

#include "exchange/BackupEntry.h"
#include "exchange/DVDoBackup.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTFilePanel.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTEnvironment.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The window's margin: the list alone fills the narrow window.
constexpr int kMargin = 8;

// Stored in entries as well as shown, so they stay untranslated: filling the window finds the unit
// again by its text.
const QStringList kUnits = {QStringLiteral("seconds"), QStringLiteral("minutes"), QStringLiteral("hours"),
                            QStringLiteral("days"), QStringLiteral("weeks")};

// The six trigger keys, in the order of their checkboxes.
QStringList triggerKeys() { return BackupEntry::booleanKeys().mid(0, 6); }

// Turns the icon name of a type into one of the style's icons. The FTP and WebDAV types, secure or
// not, share the network drive; an unknown type gets an empty icon.
QIcon iconFor(const QString& type)
{
    const QString name = BackupEntry::iconName(type);
    if (name.isEmpty())
        return QIcon();
    QStyle* style = QApplication::style();
    if (name == QLatin1String("Backup_File"))
        return style->standardIcon(QStyle::SP_DirIcon);
    if (name == QLatin1String("Backup_DotMac"))
        return style->standardIcon(QStyle::SP_ComputerIcon);
    return style->standardIcon(QStyle::SP_DriveNetIcon);
}

QSpinBox* numberField(QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    // A stored number outside this range is shown as the nearest bound, for example 120000 as
    // 99999.
    field->setRange(0, 99999);
    // valueChanged then comes when the number is committed, not at each digit: typing 15 stores 15
    // once instead of 1 and then 15.
    field->setKeyboardTracking(false);
    return field;
}

QComboBox* unitsPopUp(QWidget* parent)
{
    auto* popUp = new QComboBox(parent);
    popUp->addItems(kUnits);
    return popUp;
}

// Shows a warning and returns at once, without waiting for an answer. The box deletes itself when
// closed, so callers keep no pointer to it.
void tell(QWidget* window, const QString& message, const QString& informative)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

}  // namespace

// The document may be null: the window then has no owner and marks nothing as changed. A null list
// is replaced by a new empty one, so the rest of the class can count and append without a test.
DVBackup::DVBackup(KTDocumentServices* document, const KTList& backup)
    : QWidget(document ? document->mainWindow() : nullptr, Qt::Window)
    , document_(document)
    , list_(backup.isNull() ? KTList::make() : backup)
{
    setObjectName(windowName());
    // Closing destroys the window, which is why the callbacks of a save or a backup hold a
    // QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Backup"));
    build();
    reloadList();
    // Sets the height; collapse() keeps whatever height it finds and settles the width.
    resize(collapsedWidth, 520);
    collapse();
    // Over the document's window, with room to widen to the right.
    if (QWidget* owner = parentWidget()) {
        // The left edge goes half of the expanded width left of the owner's centre, so the window
        // is centred once it has widened to that size, not while it is narrow.
        const QRect area = owner->frameGeometry();
        move(area.center() - QPoint(firstExpandedWidth / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

DVBackup::~DVBackup()
{
    // The fields hide as the window goes and commit what was typed then (a number field): none
    // of that reaches this window, whose part is gone by then.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Creates the controls first and connects their actions at the end, when all the controls that an
// action reads or changes exist.
void DVBackup::build()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* left = new QVBoxLayout;
    sourceList_ = new QTableWidget(0, 2, this);
    sourceList_->setHorizontalHeaderLabels({QStringLiteral("Image"), QStringLiteral("Name")});
    sourceList_->horizontalHeader()->hide();
    sourceList_->verticalHeader()->hide();
    sourceList_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    sourceList_->horizontalHeader()->setStretchLastSection(true);
    sourceList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sourceList_->setSelectionMode(QAbstractItemView::SingleSelection);
    sourceList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sourceList_->setShowGrid(false);
    // The list keeps its width when the window widens, so the added space goes to the detail side.
    sourceList_->setFixedWidth(collapsedWidth - 2 * kMargin);
    connect(sourceList_, &QTableWidget::itemSelectionChanged, this, &DVBackup::tableViewSelectionDidChange);
    left->addWidget(sourceList_);
    auto* buttons = new QHBoxLayout;
    addButton_ = new QPushButton(QStringLiteral("+"), this);
    addButton_->setToolTip(tr("Add a backup destination"));
    actionButton_ = new QPushButton(this);
    actionButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    actionButton_->setEnabled(false);  // offers nothing yet
    for (QPushButton* b : {addButton_, actionButton_})
        b->setFixedWidth(32);
    connect(addButton_, &QPushButton::clicked, this, &DVBackup::addButton);
    buttons->addWidget(addButton_);
    buttons->addWidget(actionButton_);
    buttons->addStretch();
    left->addLayout(buttons);
    outer->addLayout(left);

    // Everything right of the list lives in this one widget: hiding or showing it is the whole
    // difference between the narrow and the wide window, and isExpanded() reads its visibility.
    detail_ = new QWidget(this);
    auto* right = new QVBoxLayout(detail_);
    right->setContentsMargins(0, 0, 0, 0);
    nameStatic_ = new QLabel(detail_);
    QFont heading = nameStatic_->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    nameStatic_->setFont(heading);
    descriptionStatic_ = new QLabel(detail_);
    right->addWidget(nameStatic_);
    right->addWidget(descriptionStatic_);

    auto* columns = new QHBoxLayout;
    auto* first = new QVBoxLayout;
    auto* second = new QVBoxLayout;
    columns->addLayout(first);
    columns->addLayout(second);
    right->addLayout(columns);

    auto* account = new QGroupBox(tr("Destination"), detail_);
    auto* form = new QFormLayout(account);
    backupName_ = new QLineEdit(account);
    type_ = new QComboBox(account);
    // The pop-up's texts are the stored types themselves, so currentText() can go straight into
    // the entry and findText() finds it again.
    type_->addItems(BackupEntry::types());
    username_ = new QLineEdit(account);
    password_ = new QLineEdit(account);
    password_->setEchoMode(QLineEdit::Password);
    server_ = new QLineEdit(account);
    directory_ = new QLineEdit(account);
    directory_->setMinimumWidth(120);
    chooseDirectory_ = new QPushButton(tr("Choose…"), account);
    auto* directoryRow = new QHBoxLayout;
    directoryRow->addWidget(directory_);
    directoryRow->addWidget(chooseDirectory_);
    form->addRow(tr("Name:"), backupName_);
    form->addRow(tr("Type:"), type_);
    form->addRow(tr("User name:"), username_);
    form->addRow(tr("Password:"), password_);
    form->addRow(tr("Server:"), server_);
    form->addRow(tr("Folder:"), directoryRow);
    first->addWidget(account);

    auto* retention = new QGroupBox(tr("Old backups"), detail_);
    auto* retentionLayout = new QVBoxLayout(retention);
    maintainAll_ = new QRadioButton(tr("Keep all"), retention);
    justKeepLatest_ = new QRadioButton(tr("Keep only the latest"), retention);
    deleteAfter_ = new QRadioButton(tr("Delete after"), retention);
    // setRetention() does the excluding instead. Under Qt's own exclusion, setChecked(false) has
    // no effect on the button that is checked.
    for (QRadioButton* cell : {maintainAll_, justKeepLatest_, deleteAfter_})
        cell->setAutoExclusive(false);
    deleteAfterDays_ = numberField(retention);
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(deleteAfter_);
    daysRow->addWidget(deleteAfterDays_);
    daysRow->addWidget(new QLabel(tr("days"), retention));
    daysRow->addStretch();
    retentionLayout->addWidget(maintainAll_);
    retentionLayout->addWidget(justKeepLatest_);
    retentionLayout->addLayout(daysRow);
    first->addWidget(retention);
    first->addStretch();

    auto* when = new QGroupBox(tr("Back up when"), detail_);
    auto* whenLayout = new QVBoxLayout(when);
    // Must stay in the order of triggerKeys(): the box at index 2, "The file is saved", writes the
    // key "File is saved".
    const QStringList triggerTitles = {tr("The server goes online"), tr("The file is opened"), tr("The file is saved"),
                                       tr("The file is closed"),     tr("Kelto is launched"),  tr("Kelto is quit")};
    for (int i = 0; i < triggerTitles.size(); ++i) {
        auto* box = new QCheckBox(triggerTitles.at(i), when);
        // Connected apart from the other controls because the action needs the index of its box;
        // trigger() tests filling_ itself.
        connect(box, &QCheckBox::clicked, this, [this, i] { trigger(i); });
        triggers_.append(box);
        whenLayout->addWidget(box);
    }
    backupAtEvery_ = new QCheckBox(tr("Every"), when);
    backupAtEveryNumber_ = numberField(when);
    backupAtEveryUnits_ = unitsPopUp(when);
    backupAtEveryTime_ = new QDateTimeEdit(when);
    // Shows and returns the time in UTC, as entries hold it: a new entry reads 2001-01-01 00:00 in
    // every time zone.
    backupAtEveryTime_->setTimeSpec(Qt::UTC);
    backupAtEveryTime_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(backupAtEvery_);
    everyRow->addWidget(backupAtEveryNumber_);
    everyRow->addWidget(backupAtEveryUnits_);
    everyRow->addStretch();
    whenLayout->addLayout(everyRow);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(new QLabel(tr("from"), when));
    fromRow->addWidget(backupAtEveryTime_);
    fromRow->addStretch();
    whenLayout->addLayout(fromRow);
    second->addWidget(when);

    auto* alerts = new QGroupBox(tr("Tell me"), detail_);
    auto* alertLayout = new QVBoxLayout(alerts);
    alert_ = new QCheckBox(tr("With a dialog"), alerts);
    email_ = new QCheckBox(tr("By e-mail to"), alerts);
    emailText_ = new QLineEdit(alerts);
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(email_);
    emailRow->addWidget(emailText_);
    alertLayout->addWidget(alert_);
    alertLayout->addLayout(emailRow);
    second->addWidget(alerts);

    auto* retry = new QGroupBox(tr("When a backup fails"), detail_);
    auto* retryLayout = new QVBoxLayout(retry);
    retryWhenOnline_ = new QCheckBox(tr("Retry when the media next goes online"), retry);
    retryAfter_ = new QCheckBox(tr("Retry after"), retry);
    retryAfterNumber_ = numberField(retry);
    retryAfterUnits_ = unitsPopUp(retry);
    auto* retryRow = new QHBoxLayout;
    retryRow->addWidget(retryAfter_);
    retryRow->addWidget(retryAfterNumber_);
    retryRow->addWidget(retryAfterUnits_);
    retryRow->addStretch();
    retryLayout->addWidget(retryWhenOnline_);
    retryLayout->addLayout(retryRow);
    second->addWidget(retry);
    second->addStretch();

    auto* bottom = new QHBoxLayout;
    backUpStatus_ = new QLabel(detail_);
    backUpStatus_->setObjectName(QStringLiteral("backUpStatus"));
    backUpStatus_->setWordWrap(true);
    bottom->addWidget(backUpStatus_, 1);
    backUpNow_ = new QPushButton(tr("Back Up Now"), detail_);
    bottom->addWidget(backUpNow_);
    right->addLayout(bottom);
    outer->addWidget(detail_, 1);

    // The controls' user actions; filling the controls from an entry sends none of them.
    auto on = [this](auto* sender, auto signal, void (DVBackup::*action)()) {
        // filling_ is read when the signal arrives, not when it is connected. With this window as
        // the context, the connection ends together with it.
        connect(sender, signal, this, [this, action] {
            if (!filling_)
                (this->*action)();
        });
    };
    on(backupName_, &QLineEdit::editingFinished, &DVBackup::backupName);
    // activated is sent for a user's choice and not for setCurrentIndex(), so filling the window
    // does not reach type().
    on(type_, &QComboBox::activated, &DVBackup::type);
    on(username_, &QLineEdit::editingFinished, &DVBackup::username);
    on(password_, &QLineEdit::editingFinished, &DVBackup::password);
    on(server_, &QLineEdit::editingFinished, &DVBackup::server);
    on(directory_, &QLineEdit::editingFinished, &DVBackup::directory);
    on(maintainAll_, &QRadioButton::clicked, &DVBackup::maintainAllOldBackups);
    on(justKeepLatest_, &QRadioButton::clicked, &DVBackup::justKeepLatest);
    on(deleteAfter_, &QRadioButton::clicked, &DVBackup::deleteAfter_days);
    // valueChanged is sent by setValue() too, so this connection depends on the test of filling_:
    // without it, merely showing an entry's number of days would set its rule to "Delete after".
    on(deleteAfterDays_, &QSpinBox::valueChanged, &DVBackup::deleteAfter_daysField);
    on(backupAtEvery_, &QCheckBox::clicked, &DVBackup::backupAt_every__);
    on(backupAtEveryTime_, &QDateTimeEdit::editingFinished, &DVBackup::backupAt_every__Time);
    // Here too the test of filling_ matters: otherwise selecting an entry with another number
    // would switch its schedule on.
    on(backupAtEveryNumber_, &QSpinBox::valueChanged, &DVBackup::backupAt_every__Number);
    on(backupAtEveryUnits_, &QComboBox::activated, &DVBackup::backupAt_every__Units);
    on(alert_, &QCheckBox::clicked, &DVBackup::alertUserWithDialog);
    on(email_, &QCheckBox::clicked, &DVBackup::emailThisAddress_);
    on(emailText_, &QLineEdit::editingFinished, &DVBackup::emailThisAddress_Text);
    on(retryWhenOnline_, &QCheckBox::clicked, &DVBackup::retryWhenMediaNextGoesOnline);
    on(retryAfter_, &QCheckBox::clicked, &DVBackup::retryAfter__);
    on(retryAfterNumber_, &QSpinBox::valueChanged, &DVBackup::retryAfter__Number);
    on(retryAfterUnits_, &QComboBox::activated, &DVBackup::retryAfter__Units);
    on(backUpNow_, &QPushButton::clicked, &DVBackup::manuallyDoBackup);
    connect(chooseDirectory_, &QPushButton::clicked, this, [this] {
        auto* dialog = new KTFilePanel(this, tr("Choose the backup folder"), KTFilePanel::ChooseFolder, directory_->text());
        dialog->setObjectName(QStringLiteral("DVBackupFolderPanel"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
            // setText() does not send editingFinished, so the chosen folder is stored by the
            // direct call that follows.
            directory_->setText(folder);
            directory();
        });
        dialog->open();
    });
}

void DVBackup::reloadList()
{
    // Rebuilding the rows and selecting one again would otherwise run
    // tableViewSelectionDidChange() and refill the fields in the middle of an edit.
    const QSignalBlocker quiet(sourceList_);
    const int selected = sourceList_->currentRow();
    sourceList_->setRowCount(list_.count());
    for (int i = 0; i < list_.count(); ++i) {
        const KTDict entry = list_.dictAt(i);
        auto* image = new QTableWidgetItem(iconFor(entry.string(QStringLiteral("Type"))), QString());
        sourceList_->setItem(i, 0, image);
        sourceList_->setItem(i, 1, new QTableWidgetItem(entry.string(QStringLiteral("Name"))));
    }
    // Puts the selection back on the same row if it still exists; a value of -1 means that nothing
    // was current before.
    if (selected >= 0 && selected < list_.count())
        sourceList_->selectRow(selected);
}

// A null record stands for "nothing selected". Callers test for it before they touch the controls
// or rely on store() to do so.
KTDict DVBackup::selectedEntry() const
{
    const QList<QTableWidgetSelectionRange> ranges = sourceList_->selectedRanges();
    return ranges.isEmpty() ? KTDict() : list_.dictAt(ranges.first().topRow());
}

bool DVBackup::isExpanded() const { return detail_->isVisible(); }

void DVBackup::store(const QString& key, const QVariant& value)
{
    // The record shares its contents with the one in list_, so setting a key here is enough:
    // reloadList() and a later selection read the new value from the list.
    KTDict entry = selectedEntry();
    // Without a selection the value is dropped and the document stays unmarked, which lets the
    // simplest actions call store() without a test of their own.
    if (entry.isNull())
        return;
    entry.set(key, value);
    if (document_)
        document_->setChanged(true);
}

void DVBackup::addButton()
{
    list_.append(BackupEntry::newEntry());
    if (document_)
        document_->setChanged(true);
    reloadList();
    // Selecting comes after reloadList() because the row must exist by then; its signal fills the
    // controls and opens the detail side.
    selectRow(list_.count() - 1);
}

void DVBackup::selectRow(int row)
{
    // Any row outside the list, such as -1, clears the selection, and the selection change then
    // narrows the window.
    if (row < 0 || row >= list_.count())
        sourceList_->clearSelection();
    else
        sourceList_->selectRow(row);
}

void DVBackup::enableAccountFields(const QString& type)
{
    // "File" enables just the folder button, ".Mac" the user name and password, and the four FTP
    // and WebDAV types the server as well. An unknown type enables none of them.
    username_->setEnabled(BackupEntry::usesAccount(type));
    password_->setEnabled(BackupEntry::usesAccount(type));
    server_->setEnabled(BackupEntry::usesServer(type));
    chooseDirectory_->setEnabled(type == QLatin1String("File"));
}

void DVBackup::setRetention(QRadioButton* on)
{
    // Checks the given button and clears the other two; setChecked() sends no clicked, so no
    // action runs from here.
    for (QRadioButton* cell : {maintainAll_, justKeepLatest_, deleteAfter_})
        cell->setChecked(cell == on);
}

void DVBackup::collapse()
{
    // Remembers the width for the next expand(). In the constructor the window is not shown yet,
    // so the detail side does not count as visible and the starting width is not taken for an
    // expanded one.
    if (detail_->isVisible())
        expandedWidth_ = width();
    detail_->hide();
    setMinimumWidth(0);
    // Keeps the user from widening the window while there is nothing to show beside the list.
    setMaximumWidth(collapsedWidth);
    resize(collapsedWidth, height());
}

void DVBackup::expand()
{
    // The limit set by collapse() must go first, or the resize below would stop at the narrow
    // width.
    setMaximumWidth(QWIDGETSIZE_MAX);
    detail_->show();
    // Never smaller than the layout needs, even if the remembered width is; the height grows if
    // necessary but does not shrink.
    resize(qMax(expandedWidth_, minimumSizeHint().width()), qMax(height(), minimumSizeHint().height()));
}

// Shows the selected entry in the controls, or narrows the window when nothing is selected. Keys
// that an entry lacks read as empty texts or switches that are off.
void DVBackup::tableViewSelectionDidChange()
{
    const KTDict entry = selectedEntry();
    if (entry.isNull()) {
        collapse();
        return;
    }
    // Raised after the early return above and lowered once the last control is filled, so it
    // cannot stay raised and silence the user's later edits.
    filling_ = true;
    const QString type = entry.string(QStringLiteral("Type"));
    nameStatic_->setText(entry.string(QStringLiteral("Name")));
    enableAccountFields(type);
    // A missing server is passed on as null and an empty one as text, because descriptionLine()
    // answers them differently: a single space for the first, "FTP - " for the second.
    const QString line = BackupEntry::descriptionLine(type, entry.value(QStringLiteral("Server")).isNull()
                                                                 ? QString()
                                                                 : entry.string(QStringLiteral("Server")));
    if (!line.isNull())
        descriptionStatic_->setText(line);
    backupName_->setText(entry.string(QStringLiteral("Name")));
    // findText() gives -1 for a type that is not in the list, and the pop-up then shows no choice.
    type_->setCurrentIndex(type_->findText(type));
    username_->setText(entry.string(QStringLiteral("Username")));
    password_->setText(entry.string(QStringLiteral("Password")));
    directory_->setText(entry.string(QStringLiteral("Directory")));
    server_->setText(entry.string(QStringLiteral("Server")));
    const QString rule = entry.string(QStringLiteral("Delete rule"));
    if (rule == QLatin1String("Maintain all"))
        setRetention(maintainAll_);
    else if (rule == QLatin1String("Just keep latest"))
        setRetention(justKeepLatest_);
    else if (rule == QLatin1String("Delete after"))
        setRetention(deleteAfter_);
    // Both keys are needed. Otherwise the field is left blank instead of showing 0, which would
    // read as an age the user had chosen.
    if (entry.contains(QStringLiteral("Delete rule")) && entry.contains(QStringLiteral("Delete rule delete after")))
        deleteAfterDays_->setValue(entry.intValue(QStringLiteral("Delete rule delete after")));
    else
        deleteAfterDays_->clear();
    const QStringList keys = triggerKeys();
    // Box and key share an index, the same pairing by which trigger() writes.
    for (int i = 0; i < triggers_.size(); ++i)
        triggers_.at(i)->setChecked(entry.boolValue(keys.at(i)));
    backupAtEvery_->setChecked(entry.boolValue(QStringLiteral("Backup at every")));
    backupAtEveryTime_->setDateTime(entry.value(QStringLiteral("Backup at every time")).toDateTime());
    backupAtEveryNumber_->setValue(entry.intValue(QStringLiteral("Backup at every number")));
    backupAtEveryUnits_->setCurrentIndex(backupAtEveryUnits_->findText(entry.string(QStringLiteral("Backup at every units"))));
    alert_->setChecked(entry.boolValue(QStringLiteral("Alert user with dialog")));
    email_->setChecked(entry.boolValue(QStringLiteral("Email this address")));
    emailText_->setText(entry.string(QStringLiteral("Email this address text")));
    retryWhenOnline_->setChecked(entry.boolValue(QStringLiteral("Retry when media next goes online")));
    retryAfter_->setChecked(entry.boolValue(QStringLiteral("Retry after")));
    retryAfterNumber_->setValue(entry.intValue(QStringLiteral("Retry after number")));
    retryAfterUnits_->setCurrentIndex(retryAfterUnits_->findText(entry.string(QStringLiteral("Retry after units"))));
    filling_ = false;
    expand();
}

void DVBackup::backupName()
{
    // store() would ignore the name without a selection, but the heading below would still change.
    if (selectedEntry().isNull())
        return;
    store(QStringLiteral("Name"), backupName_->text());
    nameStatic_->setText(backupName_->text());
    // Writes the new name into the list; since the list's signals are blocked meanwhile, the
    // fields are not filled again.
    reloadList();
}

void DVBackup::type()
{
    const KTDict entry = selectedEntry();
    if (entry.isNull())
        return;
    const QString chosen = type_->currentText();
    enableAccountFields(chosen);
    // Joins the newly chosen type with the server already in the entry: going from FTP to WebDAV
    // with the server "host" gives "WebDAV - host".
    const QString line = BackupEntry::descriptionLine(
        chosen, entry.value(QStringLiteral("Server")).isNull() ? QString() : entry.string(QStringLiteral("Server")));
    if (!line.isNull())
        descriptionStatic_->setText(line);
    store(QStringLiteral("Type"), chosen);
    // Must follow store(), because the row's icon is made from the type in the entry.
    reloadList();
}

void DVBackup::username() { store(QStringLiteral("Username"), username_->text()); }
void DVBackup::password() { store(QStringLiteral("Password"), password_->text()); }

void DVBackup::server()
{
    const KTDict entry = selectedEntry();
    if (entry.isNull())
        return;
    // The field's text is stored whatever the type; the description below changes only for a type
    // that uses a server.
    store(QStringLiteral("Server"), server_->text());
    const QString line = BackupEntry::descriptionLine(entry.string(QStringLiteral("Type")), server_->text());
    if (!line.isNull())
        descriptionStatic_->setText(line);
    reloadList();
}

// Also called directly after a folder is chosen in the panel.
void DVBackup::directory() { store(QStringLiteral("Directory"), directory_->text()); }

void DVBackup::maintainAllOldBackups()
{
    // A click is reported when it clears the button too; just a checked button names a rule to
    // store.
    if (!maintainAll_->isChecked())
        return;
    store(QStringLiteral("Delete rule"), QStringLiteral("Maintain all"));
    setRetention(maintainAll_);
}

void DVBackup::justKeepLatest()
{
    if (!justKeepLatest_->isChecked())
        return;
    store(QStringLiteral("Delete rule"), QStringLiteral("Just keep latest"));
    setRetention(justKeepLatest_);
}

void DVBackup::deleteAfter_days()
{
    if (!deleteAfter_->isChecked())
        return;
    store(QStringLiteral("Delete rule"), QStringLiteral("Delete after"));
    // Goes in together with the rule, because the window shows the number only for an entry that
    // holds both keys.
    store(QStringLiteral("Delete rule delete after"), deleteAfterDays_->value());
    setRetention(deleteAfter_);
}

// Changing the number is itself a choice of the rule: setting 7 stores "Delete after" with 7 and
// moves the mark to that button, whichever was checked before.
void DVBackup::deleteAfter_daysField()
{
    if (selectedEntry().isNull())
        return;
    store(QStringLiteral("Delete rule"), QStringLiteral("Delete after"));
    store(QStringLiteral("Delete rule delete after"), deleteAfterDays_->value());
    setRetention(deleteAfter_);
}

void DVBackup::trigger(int which)
{
    if (filling_ || which < 0 || which >= triggers_.size())
        return;
    // Index 3, for example, writes "File is closed". The state is stored as the box shows it, so a
    // second click stores false again.
    store(triggerKeys().at(which), triggers_.at(which)->isChecked());
}

// Switching the schedule off leaves its time, number and units in the entry, so switching it on
// again takes them up.
void DVBackup::backupAt_every__() { store(QStringLiteral("Backup at every"), backupAtEvery_->isChecked()); }

void DVBackup::backupAt_every__Time()
{
    if (selectedEntry().isNull())
        return;
    // Editing any part of the schedule switches it on, in the entry and on screen. The
    // setChecked() after it sends no clicked, so backupAt_every__() does not run as well.
    store(QStringLiteral("Backup at every"), true);
    backupAtEvery_->setChecked(true);
    store(QStringLiteral("Backup at every time"), backupAtEveryTime_->dateTime());
}

void DVBackup::backupAt_every__Number()
{
    if (selectedEntry().isNull())
        return;
    // Relies on the filling_ test in build(): this runs for a change by the user, not for the
    // value set when an entry is shown.
    store(QStringLiteral("Backup at every"), true);
    backupAtEvery_->setChecked(true);
    store(QStringLiteral("Backup at every number"), backupAtEveryNumber_->value());
}

void DVBackup::backupAt_every__Units()
{
    if (selectedEntry().isNull())
        return;
    store(QStringLiteral("Backup at every"), true);
    backupAtEvery_->setChecked(true);
    store(QStringLiteral("Backup at every units"), backupAtEveryUnits_->currentText());
}

void DVBackup::alertUserWithDialog() { store(QStringLiteral("Alert user with dialog"), alert_->isChecked()); }

void DVBackup::emailThisAddress_()
{
    if (selectedEntry().isNull())
        return;
    // Mail goes out with the alert: without it the e-mail box stays clear.
    if (!alert_->isChecked()) {
        // The click is undone on screen and nothing is stored; setChecked() sends no clicked, so
        // this action is not entered again.
        email_->setChecked(false);
        return;
    }
    store(QStringLiteral("Email this address"), email_->isChecked());
    // Turning the switch on also stores the address on display, so the entry holds what the user
    // sees even if the field was never edited. Turning it off keeps the stored address.
    if (email_->isChecked())
        store(QStringLiteral("Email this address text"), emailText_->text());
}

void DVBackup::emailThisAddress_Text()
{
    if (selectedEntry().isNull())
        return;
    store(QStringLiteral("Email this address"), true);
    store(QStringLiteral("Email this address text"), emailText_->text());
    email_->setChecked(true);
}

void DVBackup::retryWhenMediaNextGoesOnline()
{
    store(QStringLiteral("Retry when media next goes online"), retryWhenOnline_->isChecked());
}

// Number and units stay in the entry when the retry is switched off.
void DVBackup::retryAfter__() { store(QStringLiteral("Retry after"), retryAfter_->isChecked()); }

void DVBackup::retryAfter__Number()
{
    if (selectedEntry().isNull())
        return;
    // As with the schedule, changing the number switches the retry on in both the entry and the
    // checkbox.
    store(QStringLiteral("Retry after"), true);
    retryAfter_->setChecked(true);
    store(QStringLiteral("Retry after number"), retryAfterNumber_->value());
}

void DVBackup::retryAfter__Units()
{
    if (selectedEntry().isNull())
        return;
    store(QStringLiteral("Retry after"), true);
    retryAfter_->setChecked(true);
    store(QStringLiteral("Retry after units"), retryAfterUnits_->currentText());
}

void DVBackup::manuallyDoBackup()
{
    const QList<QTableWidgetSelectionRange> ranges = sourceList_->selectedRanges();
    if (ranges.isEmpty() || !document_)
        return;
    // Kept by number across the question and the save; backUpRow() checks it against the list
    // again.
    const int row = ranges.first().topRow();
    // A backup copies the document as it was last saved: changes not saved yet are said first,
    // with the offer to save them into it.
    KTDocumentBase* base = document_->documentBase();
    // Goes ahead without a question when there is nothing unsaved to lose. A document that was
    // never saved also passes, because backUp() has its own message for it.
    if (!base || !base->isDocumentEdited() || base->filePath().isEmpty()) {
        backUpRow(row);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), tr("The document has changes that are not saved."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("DVBackupUnsavedChanges"));
    box->setInformativeText(tr("A backup holds the document as it was last saved, without the changes made since. "
                               "Save the document first?"));
    QPushButton* save = box->addButton(tr("Save and Back Up"), QMessageBox::AcceptRole);
    QPushButton* lastSaved = box->addButton(tr("Back Up Last Saved"), QMessageBox::DestructiveRole);
    // Matches neither button tested below, so cancelling does nothing at all.
    box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(save);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The clicked button is read while finished is being delivered, when the box, which deletes
    // itself on closing, still exists.
    connect(box, &QMessageBox::finished, this, [this, box, save, lastSaved, row] {
        QAbstractButton* clicked = box->clickedButton();
        if (clicked == lastSaved) {
            backUpRow(row);
        } else if (clicked == save && document_ && document_->documentBase()) {
            // A save may report back after this window was closed and destroyed; the guarded
            // pointer is null by then.
            QPointer<DVBackup> self(this);
            // The copy is made from the saved package, so it has to wait for the save to report; a
            // save that did not succeed makes no backup.
            document_->documentBase()->saveDocument([self, row](bool saved) {
                if (self && saved)
                    self->backUpRow(row);
            });
        }
    });
    box->open();
}

void DVBackup::backUpRow(int row)
{
    if (!document_ || row < 0 || row >= list_.count())
        return;
    // Without this, a backup that fails would leave the message of an earlier success standing.
    backUpStatus_->clear();
    QPointer<DVBackup> self(this);
    // Read before the backup starts, so the message names the destination as it was then, even if
    // a question keeps it waiting.
    const QString name = list_.dictAt(row).string(QStringLiteral("Name"));
    backUp(document_, list_, {row}, false, [self, name](bool made) {
        if (self && made)
            self->backUpStatus_->setText(
                tr("\u201C%1\u201D backed up at %2.")
                    .arg(name, QLocale().toString(KTEnvironment::now().toLocalTime().time(), QLocale::ShortFormat)));
    });
}

// Checks that there is a saved package and hands the chosen entries on. It needs no backup window.
// done may be empty; it can run before this returns, or later when a question has to be answered
// first.
void DVBackup::backUp(KTDocumentServices* document, const KTList& list, const QList<int>& indexes, bool all,
                      std::function<void(bool made)> done)
{
    if (!document) {
        if (done)
            done(false);
        return;
    }
    // The path of the package on disk; it is empty for a document that was never saved, which has
    // nothing to copy.
    const QString package = document->documentBase() ? document->documentBase()->filePath() : QString();
    if (package.isEmpty()) {
        tell(document->mainWindow(), tr("The document has not been saved yet."),
             tr("A backup copies the saved document. Save it first, then back it up."));
        if (done)
            done(false);
        return;
    }
    // Starts at the first entry with a null stamp, meaning that nobody has agreed to replace
    // anything yet.
    backUpEntries(document, DVDoBackup(indexes, all, list).entries(), 0, KTFileStamp(), std::move(done));
}

// Works through the entries from next onwards. When a question interrupts it, this call ends and
// the answer starts a new one at the same entry, with agreed telling what the person accepted to
// have replaced.
void DVBackup::backUpEntries(const KTDocumentServices::Pointer& document, const QList<KTDict>& entries, int next,
                             const KTFileStamp& agreed, std::function<void(bool made)> done)
{
    // Holds done by reference, which is enough for use within this call; the question's callback
    // outlives the call and takes a copy instead.
    auto finish = [&done](bool made) {
        if (done)
            done(made);
    };
    // A stamp that is not null belongs to the entry at next and to no later one.
    KTFileStamp agreedHere = agreed;
    for (; next < entries.size(); ++next) {
        // The document as it is now: closed, or saved elsewhere, while a question was up.
        KTDocumentBase* base = document ? document->documentBase() : nullptr;
        const QString package = base && !base->isClosing() ? base->filePath() : QString();
        if (package.isEmpty())
            return finish(false);
        QWidget* window = document->mainWindow();
        const KTDict& entry = entries.at(next);
        // Announced once, not again after the question about its copy's place.
        if (agreedHere.isNull())
            DVDoBackup::announce(entry, package);
        // For the other types the announcement is all that is done here, and the loop goes on as
        // if the entry had succeeded.
        if (entry.string(QStringLiteral("Type")) != QLatin1String("File"))
            continue;
        QString place, error;
        bool askFirst = false;
        // A false result has two meanings, told apart by askFirst: something stands in the way and
        // may be replaced after a question, or the copy failed. error holds the text to show in
        // both cases.
        const bool made = DVDoBackup::copyToFolder(package, entry, window, &place, &error, QDateTime::currentDateTime(),
                                                   agreedHere, &askFirst);
        // Spent after one copy. If it were kept, the next entry would not be announced and would
        // be copied as though its replacement had been agreed to.
        agreedHere = KTFileStamp();
        if (made)
            continue;
        if (!askFirst) {
            tell(window, tr("The backup could not be made."), error);
            // The first failure ends the run: later entries are neither announced nor copied, and
            // those already done stay.
            return finish(false);
        }
        // Something else stands where the copy goes: replaced only as it looks while the person
        // is asked (what changes there meanwhile is asked about again).
        KTReplaceChangedQuestion::askToReplace(
            window, QString(), error,
            tr("Replacing it with the backup of \u201C%1\u201D overwrites its current contents.").arg(QFileInfo(package).completeBaseName()),
            place, window ? static_cast<QObject*>(window) : qApp,
            [document, entries, next, done](bool replace, const KTFileStamp& seen) {
                // next is unchanged, so the same entry is tried again. With three entries and a
                // question at index 1, yes resumes at 1 without repeating 0, and no reports false
                // with 2 untried.
                if (replace)
                    backUpEntries(document, entries, next, seen, done);
                else if (done)
                    done(false);
            })
            ->setObjectName(replaceQuestionName());
        // Returns without finish(), since done is now left to the answer.
        return;
    }
    // Also reached with no entries at all, which counts as success.
    finish(true);
}

// Offers the destinations in a small dialog and backs up to the chosen one. Unlike
// manuallyDoBackup(), it does not ask about unsaved changes: the package is copied as last saved.
void DVBackup::chooseAndBackUp(KTDocumentServices* document, const KTList& list)
{
    if (!document || list.isNull() || list.isEmpty())
        return;
    QStringList names;
    // The number keeps equal names apart: two new entries read "1. Untitled" and "2. Untitled", so
    // the text alone leads back to the right row.
    for (int i = 0; i < list.count(); ++i)
        names << QStringLiteral("%1. %2").arg(i + 1).arg(list.dictAt(i).string(QStringLiteral("Name")));
    auto* dialog = new QInputDialog(document->mainWindow());
    dialog->setObjectName(QStringLiteral("DVBackupChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(tr("Back up to:"));
    dialog->setComboBoxItems(names);
    dialog->setOkButtonText(tr("Back Up"));
    // The document may close while the dialog is open; the callback finds that out by testing this
    // pointer.
    KTDocumentServices::Pointer target(document);
    connect(dialog, &QInputDialog::accepted, dialog, [dialog, target, list] {
        // Turns the chosen text into an index from zero, "2. Untitled" into 1; a text that is not
        // in the list gives -1 and starts nothing.
        const int index = dialog->comboBoxItems().indexOf(dialog->textValue());
        if (target && index >= 0)
            backUp(target, list, {index}, false);
    });
    dialog->open();
}
