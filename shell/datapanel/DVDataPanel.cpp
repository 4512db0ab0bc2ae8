#include "shell/datapanel/DVDataPanel.h"

#include "core/data/DBCursor.h"
#include "core/data/DBRow.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/KTTableName.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTList.h"
#include "platform/KTTargetAction.h"
#include "shell/wells/RNAttachmentWell.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/RNArrayTableViewScrollView.h"
#include "toolkit/controls/RNFilePathWell.h"
#include "toolkit/controls/RNImageWell.h"
#include "toolkit/controls/RNMovieViewWell.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <atomic>
#include <utility>

namespace {

DVDataPanel*& sharedSlot()
{
    static DVDataPanel* panel = nullptr;
    return panel;
}

// The panel while it is whole (set once made, cleared as it goes), for the database's call
// before a write, which may come on any thread.
std::atomic<DVDataPanel*>& livePanel()
{
    static std::atomic<DVDataPanel*> panel{nullptr};
    return panel;
}

QMutex& sharedLock()
{
    static QMutex lock;
    return lock;
}

const QString kText = QStringLiteral("Text");
const QString kDate = QStringLiteral("Date");
const QString kImage = QStringLiteral("Image");
const QString kVideo = QStringLiteral("Video");
const QString kAudio = QStringLiteral("Audio");
const QString kList = QStringLiteral("List");
const QString kAttachment = QStringLiteral("Attachment");
const QString kFilePath = QStringLiteral("File Path");

QString paneType(const QString& type)
{
    return type == kAudio ? kVideo : type;
}

// A pane whose controls draw light on dark (the wells' outline and labels are white).
QWidget* darkPane(const QString& name)
{
    auto* pane = new QWidget;
    pane->setObjectName(name);
    pane->setAutoFillBackground(true);
    QPalette p = pane->palette();
    p.setColor(QPalette::Window, QColor(58, 58, 58));
    p.setColor(QPalette::WindowText, Qt::white);
    pane->setPalette(p);
    return pane;
}

}  // namespace

DVDataPanelWindow::DVDataPanelWindow(DVDataPanel* owner) : QWidget(nullptr, Qt::Tool), owner_(owner)
{
    setObjectName(QStringLiteral("DVDataPanel"));
}

void DVDataPanelWindow::toggle() { owner_->toggle(); }
void DVDataPanelWindow::complete() { owner_->complete(); }
void DVDataPanelWindow::reloadData() { owner_->reloadData(); }
void DVDataPanelWindow::documentDidBecomeInvalid() { owner_->documentDidBecomeInvalid(); }

DVDataPanel* DVDataPanel::sharedManager()
{
    QMutexLocker locker(&sharedLock());
    if (!sharedSlot())
        sharedSlot() = new DVDataPanel;
    return sharedSlot();
}

DVDataPanel* DVDataPanel::lazySharedManager()
{
    return sharedSlot();
}

void DVDataPanel::resetSharedManagerForTesting()
{
    QMutexLocker locker(&sharedLock());
    delete sharedSlot();
    sharedSlot() = nullptr;
}

DVDataPanel::DVDataPanel()
{
    buildPanel();
    showPane(naPan_);
    // Writes wait until the panel is the active window.
    tempDisabled_ = true;
    // What is typed here is an edit under way of the document whose cell the panel shows: it is
    // written before that document saves, closes or reverts, as leaving the panel writes it.
    KTEditsUnderWay::add(panel_, {[this] { return isEditing(); },
                                  [this] {
                                      completepass();
                                      return QString();
                                  },
                                  [this]() -> KTDocumentBase* {
                                      KTDocumentServices* document = database_ ? database_->document() : nullptr;
                                      return document ? document->documentBase() : nullptr;
                                  }});
    livePanel() = this;
    KTDatabase::setBeforeRecordWrite(&DVDataPanel::beforeRecordWrite);
}

bool DVDataPanel::isEditing() const
{
    if (!panel_->isVisible() || column_.isEmpty() || !database_ || !curCtrl_ || paneIsNA())
        return false;
    if (curCtrl_ == textCtrl_ && !KTShownText::holdsWhole(textCtrl_))
        return false;
    const QVariant v = value();
    return v.isValid() && v != shownValue_;
}

DVDataPanel::~DVDataPanel()
{
    livePanel() = nullptr;
    panel_->removeEventFilter(this);
    delete panel_;
}

void DVDataPanel::buildPanel()
{
    panel_ = new DVDataPanelWindow(this);
    panel_->setWindowTitle(QStringLiteral("Data"));
    panel_->resize(320, 340);
    panel_->setMinimumSize(220, 200);
    host_ = new QStackedLayout(panel_);
    host_->setContentsMargins(0, 0, 0, 0);

    textPan_ = new QWidget;
    textPan_->setObjectName(QStringLiteral("textPan"));
    textCtrl_ = new KTBoundedPlainTextEdit(textPan_);
    textCtrl_->setObjectName(QStringLiteral("textCtrl"));
    auto* textLayout = new QVBoxLayout(textPan_);
    textLayout->setContentsMargins(6, 6, 6, 6);
    textLayout->addWidget(textCtrl_);

    numPan_ = new QWidget;
    numPan_->setObjectName(QStringLiteral("numPan"));
    numCtrl1_ = new QDateTimeEdit(numPan_);
    numCtrl1_->setObjectName(QStringLiteral("mainDateControl"));
    numCtrl1_->setCalendarPopup(false);
    numCtrl1_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    numCtrl1_->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    numCtrl1_->setSpecialValueText(QStringLiteral("No Date"));
    numCtrl1_->installEventFilter(this);  // typing into "No Date" starts from a date
    numCtrl2_ = new QCalendarWidget(numPan_);
    numCtrl2_->setObjectName(QStringLiteral("calDateControl"));
    today_ = new QPushButton(QStringLiteral("Today"), numPan_);
    today_->setObjectName(QStringLiteral("todayButton"));
    auto* dateLayout = new QVBoxLayout(numPan_);
    dateLayout->setContentsMargins(6, 6, 6, 6);
    dateLayout->addWidget(numCtrl1_);
    dateLayout->addWidget(numCtrl2_, 1);
    dateLayout->addWidget(today_, 0, Qt::AlignRight);
    connect(numCtrl1_, &QDateTimeEdit::editingFinished, this, [this] {
        if (numCtrl1_->hasFocus() || numCtrl1_->dateTime() != numCtrl1_->minimumDateTime())
            mainDateControl();
    });
    connect(numCtrl2_, &QCalendarWidget::clicked, this, [this] { calDateControl(); });
    connect(numCtrl2_, &QCalendarWidget::activated, this, [this] { calDateControl(); });
    connect(today_, &QPushButton::clicked, this, [this] { todayButton(); });

    auto wellPane = [](const QString& name, QWidget* well) {
        QWidget* pane = darkPane(name);
        auto* layout = new QVBoxLayout(pane);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(well);
        return pane;
    };
    imageCtrl_ = new RNImageWell;
    imagePan_ = wellPane(QStringLiteral("imagePan"), imageCtrl_);
    videoCtrl_ = new RNMovieViewWell;
    videoPan_ = wellPane(QStringLiteral("videoPan"), videoCtrl_);
    attachmentCtrl_ = new RNAttachmentWell;
    attachmentPan_ = wellPane(QStringLiteral("attachmentPan"), attachmentCtrl_);
    filepathCtrl_ = new RNFilePathWell;
    filepathPan_ = wellPane(QStringLiteral("filepathPan"), filepathCtrl_);
    for (RNFileWell* well : std::initializer_list<RNFileWell*>{imageCtrl_, videoCtrl_, attachmentCtrl_, filepathCtrl_})
        well->setT1(this);

    listPan_ = new QWidget;
    listPan_->setObjectName(QStringLiteral("listPan"));
    listCtrl_ = new RNArrayTableViewScrollView(listPan_);
    listCtrl_->setT1(this);
    auto* listLayout = new QVBoxLayout(listPan_);
    listLayout->setContentsMargins(6, 6, 6, 6);
    listLayout->addWidget(listCtrl_);

    naPan_ = new QWidget;
    naPan_->setObjectName(QStringLiteral("naPan"));
    naLabel_ = new QLabel(QStringLiteral("Not Applicable"), naPan_);
    naLabel_->setObjectName(QStringLiteral("naLabel"));
    naLabel_->setAlignment(Qt::AlignCenter);
    naLabel_->setWordWrap(true);
    naLabel_->setEnabled(false);
    auto* naLayout = new QVBoxLayout(naPan_);
    naLayout->addWidget(naLabel_);

    for (QWidget* pane : {textPan_, numPan_, imagePan_, videoPan_, listPan_, attachmentPan_, filepathPan_, naPan_})
        host_->addWidget(pane);
    panel_->installEventFilter(this);
}

// ---- Panes -------------------------------------------------------------------------------------

QWidget* DVDataPanel::viewForDatatype(const QString& type) const
{
    const QString t = paneType(type);
    if (t == kText)
        return textPan_;
    if (t == kDate)
        return numPan_;
    if (t == kImage)
        return imagePan_;
    if (t == kVideo)
        return videoPan_;
    if (t == kList)
        return listPan_;
    if (t == kAttachment)
        return attachmentPan_;
    if (t == kFilePath)
        return filepathPan_;
    return naPan_;
}

QWidget* DVDataPanel::controlForDatatype(const QString& type) const
{
    const QString t = paneType(type);
    if (t == kText)
        return textCtrl_;
    if (t == kDate)
        return numCtrl1_;
    if (t == kImage)
        return imageCtrl_;
    if (t == kVideo)
        return videoCtrl_;
    if (t == kList)
        return listCtrl_;
    if (t == kAttachment)
        return attachmentCtrl_;
    if (t == kFilePath)
        return filepathCtrl_;
    return nullptr;
}

void DVDataPanel::showPane(QWidget* pane)
{
    if (pane == naPan_ && naLabel_)
        naLabel_->setText(QStringLiteral("Not Applicable"));
    host_->setCurrentWidget(pane);
    curPan_ = pane;
}

void DVDataPanel::showNotApplicable(const QString& why)
{
    showPane(naPan_);
    if (naLabel_ && !why.isEmpty())
        naLabel_->setText(why);
}

bool DVDataPanel::paneIsNA() const
{
    return curPan_ == naPan_;
}

QString DVDataPanel::currentPaneName() const
{
    if (curPan_ == textPan_)
        return kText;
    if (curPan_ == numPan_)
        return kDate;
    if (curPan_ == imagePan_)
        return kImage;
    if (curPan_ == videoPan_)
        return kVideo;
    if (curPan_ == listPan_)
        return kList;
    if (curPan_ == attachmentPan_)
        return kAttachment;
    if (curPan_ == filepathPan_)
        return kFilePath;
    return QStringLiteral("NA");
}

void DVDataPanel::toggle()
{
    if (panel_->isVisible())
        panel_->hide();
    else
        makeKeyAndOrderFront();
}

void DVDataPanel::placeOnScreen()
{
    // Beside the window in front the first time, and always whole on that window's screen:
    // left to itself the window system may put the panel in a corner, partly off the screen.
    QWidget* near = QApplication::activeWindow();
    if (near == panel_)
        near = nullptr;
    QScreen* screen = near ? near->screen() : panel_->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The title bar and border the window system adds (none known before the first show).
    const QMargins frame(panel_->geometry().left() - panel_->frameGeometry().left(),
                         panel_->geometry().top() - panel_->frameGeometry().top(),
                         panel_->frameGeometry().right() - panel_->geometry().right(),
                         panel_->frameGeometry().bottom() - panel_->geometry().bottom());
    const QMargins border = frame.isNull() ? QMargins(4, 28, 4, 4) : frame;
    const QSize most = room.size().shrunkBy(border);
    if (panel_->width() > most.width() || panel_->height() > most.height())
        panel_->resize(panel_->size().boundedTo(most));
    QRect outer = QRect(panel_->pos(), panel_->size()).marginsAdded(border);
    if (!placed_) {
        placed_ = true;
        if (near) {
            const QRect window = near->frameGeometry();
            outer.moveTopLeft(window.right() + 8 + outer.width() <= room.right() ? QPoint(window.right() + 8, window.top())
                                                                                : QPoint(window.right() - outer.width() - 20, window.top() + 60));
        } else {
            outer.moveCenter(room.center());
        }
    }
    outer.moveLeft(qBound(room.left(), outer.left(), room.right() - outer.width() + 1));
    outer.moveTop(qBound(room.top(), outer.top(), room.bottom() - outer.height() + 1));
    panel_->move(outer.topLeft());
}

void DVDataPanel::makeKeyAndOrderFront()
{
    const bool showing = !panel_->isVisible();
    QWidget* front = QApplication::activeWindow();
    if (showing)
        placeOnScreen();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    if (showing)
        showChosenCell(front == panel_ ? nullptr : front);
}

void DVDataPanel::forgetTarget()
{
    showPane(naPan_);
    datasource_ = nullptr;
    table_.clear();
    column_.clear();
    rowid_.clear();
    datatype_.clear();
    recordId_ = -1;
    delegate_ = nullptr;
}

void DVDataPanel::showChosenCell(QWidget* front)
{
    Chosen chosen = std::exchange(chosen_, Chosen());
    if (!chosen.asked) {
        // Nothing asked while hidden: the cell shown before, read again.
        chosen.asked = true;
        chosen.column = column_;
        if (datasource_) {
            chosen.source = datasource_;
            chosen.row = row_;
            chosen.record = recordId_;
        } else {
            chosen.table = table_;
            chosen.rowid = rowid_;
            chosen.database = database_;
            chosen.delegate = delegate_;
        }
    }
    const auto inFront = [front](const QWidget* view) {
        return view && view->isVisible() && (!front || view->window() == front);
    };
    if (auto* source = dynamic_cast<DVDataPanelSource*>(chosen.source.data());
        source && !chosen.column.isEmpty() && inFront(source->cellView())) {
        const int row = chosen.record >= 0 ? source->rowOfRecord(chosen.record, qMax(0, chosen.row)) : chosen.row;
        if (row >= 0) {
            startEditingForDatasource(chosen.source, chosen.column, row);
            return;
        }
    } else if (auto* view = qobject_cast<QWidget*>(chosen.delegate.data());
               view && chosen.database && !chosen.column.isEmpty() && inFront(view)) {
        startEditingForTable(chosen.table, chosen.column, chosen.rowid, chosen.database, view);
        return;
    }
    // No cell, one whose record went, or one of a view no longer in front: nothing to edit.
    bringInTyped();
    forgetTarget();
}

// ---- Pointing ----------------------------------------------------------------------------------

bool DVDataPanel::shows(const QObject* view)
{
    // A view that does not show (a tab in the back, a view not yet placed) points the panel at
    // nothing: the person works elsewhere, maybe typing into the panel for the cell it shows.
    const auto* widget = qobject_cast<const QWidget*>(view);
    return !widget || widget->isVisible();
}

void DVDataPanel::startEditingForDatasource(QObject* dataSource, const QString& column, int row)
{
    if (auto* source = dynamic_cast<DVDataPanelSource*>(dataSource); source && !shows(source->cellView()))
        return;
    if (!panel_->isVisible()) {
        // Kept for when the panel shows: the cell of the record the row shows now.
        chosen_ = Chosen();
        chosen_.asked = true;
        if (auto* source = dynamic_cast<DVDataPanelSource*>(dataSource); source && row != -1) {
            chosen_.source = dataSource;
            chosen_.column = column;
            chosen_.row = row;
            chosen_.record = source->recordIdAt(row);
        }
        return;
    }
    bringInTyped();
    table_.clear();
    column_.clear();
    rowid_.clear();
    delegate_ = nullptr;
    if (row == -1) {
        showPane(naPan_);
        return;
    }
    auto* source = dynamic_cast<DVDataPanelSource*>(dataSource);
    datasource_ = dataSource;
    database_ = source ? source->database() : nullptr;
    table_ = source ? source->pureName() : QString();
    column_ = column;
    datatype_ = database_ ? database_->typeForTable(table_, column_) : QString();
    row_ = row;
    // The record the row shows: what the panel writes later goes to it, wherever the rows
    // read again meanwhile show it, or nowhere when it went.
    recordId_ = source ? source->recordIdAt(row) : -1;
    const QVariant value = source ? source->objectValue(column, row, false) : QVariant();
    if (const QString why = source ? source->valueReadFailure() : QString(); !why.isEmpty()) {
        // Not read: nothing to edit (an empty well shown would pass for the stored value, and a
        // drop on it would write over a value no one saw).
        column_.clear();
        datatype_.clear();
        showNotApplicable(QStringLiteral("The value could not be read. %1").arg(why));
        return;
    }
    startEditingForObjectValue(value, datatype_);
}

void DVDataPanel::startEditingForTable(const QString& table, const QString& column, const QString& rowid,
                                       KTDatabase* database, QObject* delegate)
{
    if (!shows(delegate))
        return;
    if (!panel_->isVisible()) {
        chosen_ = Chosen();
        chosen_.asked = true;
        if (delegate && database && !column.isEmpty()) {
            chosen_.table = table;
            chosen_.column = column;
            chosen_.rowid = rowid;
            chosen_.database = database;
            chosen_.delegate = delegate;
        }
        return;
    }
    bringInTyped();
    database_ = database;
    table_ = table;
    column_ = column;
    rowid_ = rowid;
    delegate_ = delegate;
    datasource_ = nullptr;
    recordId_ = -1;
    QVariant value;
    datatype_.clear();
    if (database && !column.isEmpty() && !database->typeForTable(table, column).isNull()
        && DBDatabase::isValidIdentifier(table) && DBDatabase::isValidIdentifier(column)) {
        datatype_ = database->typeForTable(table, column);
        DBCursorRef cursor = database->executeQuery(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                                        .arg(DBDatabase::quoteIdentifier(column),
                                                             DBDatabase::quoteIdentifier(table)),
                                                    {rowid});
        if (!cursor) {
            // Not read: nothing to edit (an empty value shown would pass for the stored one).
            const QString why = database->lastFailureText();
            column_.clear();
            datatype_.clear();
            showNotApplicable(QStringLiteral("The value could not be read. %1").arg(why));
            return;
        }
        if (cursor->rowCount() > 0 && !cursor->rowAtIndex(0).isNullAt(0))
            value = database->dbToNative(cursor->rowAtIndex(0).stringAt(0), table, column);
    }
    startEditingForObjectValue(value, datatype_);
}

void DVDataPanel::setEmptyDate(bool empty)
{
    const QSignalBlocker block(numCtrl1_);
    if (empty)
        numCtrl1_->setDateTime(numCtrl1_->minimumDateTime());
}

bool DVDataPanel::dateIsEmpty() const
{
    return numCtrl1_->dateTime() == numCtrl1_->minimumDateTime();
}

void DVDataPanel::startEditingForObjectValue(const QVariant& value, const QString& datatype)
{
    if (!panel_->isVisible())
        return;
    const QString type = paneType(datatype);
    curCtrl_ = controlForDatatype(type);
    showPane(viewForDatatype(type));
    if (type == kText) {
        KTShownText::showInEditor(textCtrl_, value.isValid() ? value.toString() : QString());
    } else if (type == kDate) {
        const QDateTime date = value.toDateTime();
        if (value.isValid() && date.isValid()) {
            const QSignalBlocker b1(numCtrl1_), b2(numCtrl2_);
            numCtrl1_->setDateTime(date);
            numCtrl2_->setSelectedDate(date.date());
        } else {
            // A date picker cannot be empty: it shows "No Date", and nothing is written until
            // a date is picked.
            setEmptyDate(true);
        }
    } else if (type == kImage) {
        imageCtrl_->setObjectValue(value);
    } else if (type == kVideo) {
        videoCtrl_->setObjectValue(value);
    } else if (type == kAttachment) {
        attachmentCtrl_->setObjectValue(value);
    } else if (type == kFilePath) {
        filepathCtrl_->setObjectValue(value);
    } else if (type == kList) {
        listCtrl_->setObjectValue(value.isValid() ? KTList::fromStrings(value.toStringList()) : KTList::make());
    }
    shownValue_ = this->value();
}

// ---- Writing -----------------------------------------------------------------------------------

void DVDataPanel::complete()
{
    action(curCtrl_);
}

void DVDataPanel::completepass()
{
    forceAction_ = true;
    action(curCtrl_);
    forceAction_ = false;
}

void DVDataPanel::bringInTyped()
{
    // What the person typed reached the editor, whether or not the window system had made the
    // panel the active window by then (keys may come before its activation does): it is written
    // before the editor shows another value or the panel lets go of it, never thrown away.
    if (isEditing())
        completepass();
}

void DVDataPanel::beforeRecordWrite(KTDatabase* database, const QString& table, qint64 row, const QStringList& columns)
{
    DVDataPanel* panel = livePanel().load();
    if (panel && QThread::currentThread() == QCoreApplication::instance()->thread())
        panel->writeAheadOf(database, table, row, columns);
}

void DVDataPanel::writeAheadOf(KTDatabase* database, const QString& table, qint64 row, const QStringList& columns)
{
    // Only text that waits while another window is active: keys that reached the panel before
    // its activation did, or while it was not in front. Typed while the panel is the active
    // window, the text is the person's latest, written when they leave it. A write in a script's
    // held transaction is left alone (taken back, it would take the typed text with it).
    if (selfCalling_ || writingAhead_ || !tempDisabled_ || database != database_ || database->holdsTransaction()
        || !isEditing() || !KTTableName::same(table, table_))
        return;
    const qint64 target = datasource_ ? recordId_ : (rowid_.isEmpty() ? -1 : rowid_.toLongLong());
    if (target < 0 || target != row
        || std::none_of(columns.begin(), columns.end(), [this](const QString& c) { return KTTableName::same(c, column_); }))
        return;
    writingAhead_ = true;
    const QVariant v = value();
    // Refused, the text stays for the person to see refused when they leave the panel.
    if (!database->insertNativeValue(v, table_, column_, QString::number(target)))
        shownValue_ = v;
    writingAhead_ = false;
    // The later write lands once this returns: shown here when it has.
    QMetaObject::invokeMethod(this, &DVDataPanel::showStoredAgain, Qt::QueuedConnection);
}

void DVDataPanel::showStoredAgain()
{
    if (!panel_->isVisible() || column_.isEmpty() || !database_ || isEditing())
        return;
    if (auto* source = dynamic_cast<DVDataPanelSource*>(datasource_.data())) {
        if (recordId_ >= 0 && (curCtrl_ == textCtrl_ || curCtrl_ == numCtrl1_ || curCtrl_ == listCtrl_))
            startEditingForObjectValue(source->objectValueOfRecord(column_, recordId_, false), datatype_);
    } else if (!datasource_ && !table_.isEmpty()) {
        reloadData();
    }
}

void DVDataPanel::forceAction(QObject* control)
{
    const bool suspended = tempDisabled_;
    tempDisabled_ = false;
    panel_->raise();
    action(control);
    tempDisabled_ = suspended;
}

QVariant DVDataPanel::value() const
{
    if (curCtrl_ == textCtrl_) {
        // A long paste still going in is all in first.
        if (auto* bounded = qobject_cast<KTBoundedPlainTextEdit*>(textCtrl_))
            bounded->finishPasting();
        return textCtrl_->toPlainText();
    }
    if (curCtrl_ == numCtrl1_)
        return dateIsEmpty() ? QVariant() : QVariant(numCtrl1_->dateTime());
    if (curCtrl_ == listCtrl_)
        return listCtrl_->objectValue().toStringList();
    if (auto* well = qobject_cast<RNFileWell*>(curCtrl_))
        return well->objectValue();
    return QVariant();
}

void DVDataPanel::action(QObject* sender)
{
    if (selfCalling_)
        return;
    selfCalling_ = true;
    const auto done = qScopeGuard([this] { selfCalling_ = false; });
    if (!forceAction_ && (!panel_->isVisible() || tempDisabled_))
        return;
    curCtrl_ = controlForDatatype(datatype_);
    if (!curCtrl_ || column_.isEmpty() || !database_)
        return;
    if (curCtrl_ == textCtrl_ && !KTShownText::holdsWhole(textCtrl_))
        return;  // it shows the start of a longer text: nothing is written from it
    QVariant v;
    if (auto* well = qobject_cast<RNFileWell*>(sender); well && well == curCtrl_)
        v = well->objectValue();
    else
        v = value();
    if (curCtrl_ == numCtrl1_ && v.isValid()) {
        const QSignalBlocker b(numCtrl2_);
        numCtrl2_->setSelectedDate(v.toDateTime().date());
    }
    if (!v.isValid() || v == shownValue_)
        return;  // nothing to write: an empty well, a Date without a date, an unchanged value

    // One statement stores the value, committed with it: a write that did not land (a busy
    // database, a full disk) is refused there, told by whoever stores it, and never shown as
    // stored.
    if (auto* source = dynamic_cast<DVDataPanelSource*>(datasource_.data())) {
        if (recordId_ >= 0)
            source->setObjectValueOfRecordFromPanel(v, column_, recordId_);
        else
            source->setObjectValue(v, column_, row_);
    } else if (!datasource_ && !table_.isEmpty()) {
        KTAlert alert = database_->insertNativeValue(v, table_, column_, rowid_);
        if (alert) {
            QWidget* window = delegate_ && delegate_->isWidgetType() ? static_cast<QWidget*>(delegate_.data())->window()
                                                                     : database_->window();
            QMessageBox* box = alert.release();
            if (window)
                box->setParent(window, box->windowFlags() | Qt::Sheet);
            box->setWindowModality(Qt::WindowModal);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    }
    shownValue_ = v;
    if (auto* source = dynamic_cast<DVDataPanelSource*>(datasource_.data())) {
        // The stored value again: after a refusal the editor shows what the cell holds. (Media
        // values are shown again by the grid's own refresh of the panel.)
        if (curCtrl_ == textCtrl_ || curCtrl_ == numCtrl1_ || curCtrl_ == listCtrl_)
            startEditingForObjectValue(recordId_ >= 0 ? source->objectValueOfRecord(column_, recordId_, false)
                                                      : source->objectValue(column_, row_, false),
                                       datatype_);
    } else if (delegate_) {
        KTTargetAction::send(delegate_, "reloadData");
    }
}

// ---- Date pane ---------------------------------------------------------------------------------

void DVDataPanel::mainDateControl()
{
    const QSignalBlocker b(numCtrl2_);
    numCtrl2_->setSelectedDate(numCtrl1_->date());
    action(numCtrl1_);
}

void DVDataPanel::calDateControl()
{
    {
        const QSignalBlocker b(numCtrl1_);
        const QTime time = dateIsEmpty() ? QTime(0, 0) : numCtrl1_->time();
        numCtrl1_->setDateTime(QDateTime(numCtrl2_->selectedDate(), time));
    }
    action(numCtrl1_);
}

void DVDataPanel::todayButton()
{
    if (datatype_ != kDate)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    {
        const QSignalBlocker b1(numCtrl1_), b2(numCtrl2_);
        numCtrl1_->setDateTime(now);
        numCtrl2_->setSelectedDate(now.date());
    }
    complete();
}

// ---- Re-reading and forgetting -----------------------------------------------------------------

void DVDataPanel::reloadData()
{
    if (panel_->isVisible() && !datasource_ && !table_.isEmpty())
        startEditingForTable(QString(table_), QString(column_), QString(rowid_), database_, delegate_);
}

void DVDataPanel::documentDidBecomeInvalid()
{
    chosen_ = Chosen();
    showPane(naPan_);
    curCtrl_ = nullptr;
    datasource_ = nullptr;
    database_ = nullptr;
    datatype_.clear();
    table_.clear();
    column_.clear();
    row_ = 0;
    recordId_ = -1;
    rowid_.clear();
    delegate_ = nullptr;
}

// ---- Write gating --------------------------------------------------------------------------------

void DVDataPanel::windowDidBecomeKey()
{
    tempDisabled_ = false;
}

void DVDataPanel::windowDidResignKey()
{
    bringInTyped();
    tempDisabled_ = true;
}

void DVDataPanel::windowDidMiniaturize()
{
    tempDisabled_ = true;
}

bool DVDataPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == numCtrl1_ && event->type() == QEvent::KeyPress) {
        // A full section moves on to the next one by itself: the separator typed after it
        // (as in 1990-05-01) is then already passed and must not skip a further section.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isLetterOrNumber())
            if (auto* line = numCtrl1_->findChild<QLineEdit*>()) {
                const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                if (at > 0 && at <= line->text().size() && !line->text().at(at - 1).isDigit() && !dateIsEmpty())
                    return true;
            }
    }
    if (watched == numCtrl1_ && event->type() == QEvent::KeyPress && dateIsEmpty()) {
        // "No Date" has no sections to type into: the first digit would be appended to it and
        // lost. A typed date begins on today at midnight, the year selected, so that the keys
        // fill in the date from its first section.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isDigit()) {
            const QSignalBlocker block(numCtrl1_);
            numCtrl1_->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
            numCtrl1_->setCurrentSection(QDateTimeEdit::YearSection);
            numCtrl1_->setSelectedSection(QDateTimeEdit::YearSection);
        }
    }
    if (watched == panel_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            windowDidBecomeKey();
            break;
        case QEvent::WindowDeactivate:
        case QEvent::Close:
        case QEvent::Hide:
            windowDidResignKey();
            break;
        case QEvent::WindowStateChange:
            if (panel_->windowState() & Qt::WindowMinimized)
                windowDidMiniaturize();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
