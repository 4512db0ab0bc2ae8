#include "forms/data/FEView.h"

#include "platform/KTEditsUnderWay.h"
#include "platform/KTWholeNumber.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/KTFieldFormatting.h"
#include "forms/FDSpringsStruts.h"
#include "forms/controls/FDButton.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDFormControl.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormProgressIndicator.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEFormOwner.h"
#include "platform/KTFormatter.h"
#include "platform/KTList.h"
#include "toolkit/controls/DVWash.h"
#include "toolkit/controls/KTShownText.h"

#include <algorithm>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QHash>
#include <QSet>

#include <utility>

namespace {

const QString kRelationship = QStringLiteral("Relationship");

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

QStringList stringsOf(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<KTList>())
        return v.value<KTList>().toStringList();
    return v.toStringList();
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

}  // namespace

FEView::FEView(QWidget* parent) : DVIdentifiedView(parent)
{
    setIdentifier(DVTabType::FormData);
    disabledWash_ = new DVWash(rect(), QColor::fromRgbF(0.94f, 0.94f, 0.94f, 0.5f), this);
    disabledWash_->hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    KTEditsUnderWay::add(this, {[this] { return isEditing(); }, [this] { return commitTyping(); }, {}});
}

FEView::~FEView()
{
    // Focus moves while the form's widgets go: nothing may reach this half-destroyed view.
    disconnect(qApp, nullptr, this, nullptr);
}

FEFormOwner* FEView::owner() const { return dynamic_cast<FEFormOwner*>(formController_.data()); }

// One action of a control, from its report to its end: the controls the form drops meanwhile
// wait until the outermost action has ended. The view itself may go during the action (its
// document closed by what the action started): the scope then leaves it alone.
class FEView::ActionScope {
public:
    ActionScope(FEView* view, QObject* sender) : view_(view), sender_(sender)
    {
        ++view->actionDepth_;
        view->acting_.append(sender);
    }
    ~ActionScope()
    {
        FEView* view = view_.data();
        if (!view)
            return;
        view->acting_.removeOne(sender_);
        if (--view->actionDepth_ > 0)
            return;
        // The control that reported the action is still inside its own signal: the dropped
        // ones go once the event loop has it back.
        for (const QPointer<FEControl>& wrapper : std::exchange(view->dropped_, {}))
            if (wrapper)
                wrapper->deleteLater();
    }
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

private:
    QPointer<FEView> view_;
    QPointer<QObject> sender_;
};

// ---- Building ---------------------------------------------------------------------------------

void FEView::dropWrapper(FEControl* wrapper)
{
    if (actionDepth_ == 0) {
        delete wrapper;
        return;
    }
    // Kept for the action under way, but no longer part of the form: hidden, and silent (it
    // reports to nobody, so nothing it still does reaches the form).
    if (FDFormControl* fc = FDFormControl::of(wrapper->NSControl())) {
        fc->setTarget(nullptr);
        QWidget* control = wrapper->NSControl();
        const int index = control->metaObject()->indexOfProperty("t1");
        if (index >= 0 && control->metaObject()->property(index).isWritable())
            control->setProperty("t1", QVariant::fromValue<QObject*>(nullptr));
    }
    wrapper->hide();
    dropped_.append(wrapper);
}

void FEView::clearControls()
{
    for (FEControl* wrapper : std::exchange(controls_, {}))
        dropWrapper(wrapper);
}

KTDict FEView::contentDesign(const FormDefinition& form) const
{
    const QString table = form.contentTable();
    return database_ && !table.isEmpty() ? database_->tableDesign(table) : KTDict();
}

bool FEView::isBuiltFrom(const KTDict& record) const
{
    if (builtForm_.isNull() || record.isNull())
        return false;
    return record == builtForm_ && contentDesign(FormDefinition(record)) == builtDesign_;
}

void FEView::setDictionary(const FormDefinition& form)
{
    commitEditing();
    dictionary_ = form;
    clearControls();
    builtForm_ = form.record().deepCopy();
    builtDesign_ = contentDesign(form).deepCopy();

    const QRect remembered = geometry();
    const FormCanvasSettings canvas = form.canvas();
    const QRectF canvasSize = canvas.canvasSize();
    superSetFrame(QRect(remembered.topLeft(), canvasSize.size().toSize()));
    laidOut_ = size();

    backgroundColor_ = canvas.backgroundColor();
    usesBackgroundColor_ = canvas.usesBackgroundColor();

    const QString table = form.contentTable();
    for (const FormControlEntry& entry : form.controls()) {
        if (controls_.size() >= FormDefinition::maxControls)
            break;  // a stored form of more controls shows its first ones
        if (entry.record().isEmpty())
            continue;
        QWidget* control = FDControlCoder::unarchiveControl(entry.controlData());
        if (!control)
            continue;  // not a control this program knows: the entry is left out
        FDFormControl* fc = FDFormControl::of(control);
        if (fc->answersTargetAction()) {
            fc->setAction("controlAction");
            fc->setTarget(this);
        }

        const QRectF stored = entry.frame();
        const QRectF rect(stored.x() - 4, stored.y() + 2, stored.width() + 4, stored.height());
        const int mask = entry.springsStruts();

        FEControl* wrapper = FEControl::fecontrolFromControl(control);
        wrapper->setParent(this);
        wrapper->setFrameExcludingLabel(rect);
        FDSpringsStruts::setMask(wrapper, mask);
        wrapper->setInfo(entry.info());

        const ControlInfo info = wrapper->info();
        const QString path = info.valuePath();
        if (!path.isEmpty() && !table.isEmpty() && database_
            && database_->typeForTable(table, path) == QLatin1String("Options")) {
            const QStringList options = stringsOf(database_->valueForKey(QStringLiteral("Options"), table, path));
            if (fc->answersOptions()) {
                fc->setOptions(options);
            } else if (auto* pop = dynamic_cast<FDPopUpButton*>(control)) {
                pop->removeAllItems();
                pop->addItemsWithTitles(options);
                const QVariant def = database_->valueForKey(QStringLiteral("Default"), table, path);
                if (isText(def) && !def.toString().isEmpty())
                    pop->dv_setObjectValue(def);
                else if (pop->count() > 0)
                    pop->setCurrentIndex(0);
            }
        }
        if (fc->answersFormatter() && !path.isEmpty() && database_ && !table.isEmpty()) {
            std::unique_ptr<KTFormatter> formatter = database_->formatterForTable(table, path);
            if (formatter)
                fc->setFormatter(std::shared_ptr<KTFormatter>(std::move(formatter)));
        }
        if (!path.isEmpty() && database_ && !table.isEmpty()) {
            fc->setRefusalLine(KTFieldFormatting(*database_, table, path).whatFieldTakes(path));
            const QString type = database_->typeForTable(table, path);
            fc->setTakesNumbers(type == QLatin1String("Number") || type == QLatin1String("Yes/No"));
        }
        // Controls of our own classes that report changes by themselves hold the view as "t1".
        if (!fc->archivedClassName().startsWith(QLatin1String("NS"))) {
            const int index = control->metaObject()->indexOfProperty("t1");
            if (index >= 0 && control->metaObject()->property(index).isWritable())
                control->setProperty("t1", QVariant::fromValue<QObject*>(this));
        }

        wrapper->show();
        wrapper->raise();
        controls_.append(wrapper);
    }

    // Keyboard order follows the stored order.
    for (int i = 0; i + 1 < controls_.size(); ++i)
        if (controls_[i]->NSControl() && controls_[i + 1]->NSControl())
            QWidget::setTabOrder(controls_[i]->NSControl(), controls_[i + 1]->NSControl());

    // Outlets: only a declared, writable object property of the control is set.
    for (FEControl* wrapper : std::as_const(controls_)) {
        const ControlInfo info = wrapper->info();
        if (!info.has(ControlInfo::OutletValue) || !info.has(ControlInfo::OutletKey) || !wrapper->NSControl())
            continue;
        QWidget* control = wrapper->NSControl();
        const QByteArray key = info.outletKey().toUtf8();
        if (key == "nextKeyView") {
            // The keyboard moves from this control to the outlet's control.
            FEControl* other = controlWithUUID(info.outletValue());
            if (other && other->NSControl() && other->NSControl() != control)
                QWidget::setTabOrder(control, other->NSControl());
            continue;
        }
        const int index = control->metaObject()->indexOfProperty(key.constData());
        if (index < 0 || key == "t1")
            continue;
        const QMetaProperty property = control->metaObject()->property(index);
        if (!property.isWritable() || property.metaType().id() != QMetaType::QObjectStar)
            continue;
        FEControl* other = controlWithUUID(info.outletValue());
        property.write(control, QVariant::fromValue<QObject*>(other ? other->NSControl() : nullptr));
    }

    setFrame(remembered);
    disabledWash_->raise();
    setFormEnabled(true);
    setFormEnabled(false);

    // A view that is already in its window (a nested form gets its record after it was
    // placed) sends its "form_opened" calls now.
    if (hostWindow())
        sendFormOpened();
}

FEControl* FEView::controlWithUUID(const QString& uuid) const
{
    for (FEControl* wrapper : controls_)
        if (wrapper->info().uuid() == uuid && !uuid.isNull())
            return wrapper;
    return nullptr;
}

FEControl* FEView::wrapperForControl(const QObject* control) const
{
    for (FEControl* wrapper : controls_)
        if (wrapper->NSControl() && wrapper->NSControl() == control)
            return wrapper;
    return nullptr;
}

// ---- Size -------------------------------------------------------------------------------------

QRectF FEView::controlArea() const
{
    QRectF area;
    for (const FEControl* wrapper : controls_) {
        const int m = FDSpringsStruts::mask(wrapper);
        if ((m & 1) && !(m & 32))
            continue;
        if ((m & 2) && (m & 16))
            continue;
        QRectF f = wrapper->frame();
        if ((m & 1) || (m & 2)) {
            f.setX(0);
            f.setWidth(1);
        }
        if (!(m & 32) || (m & 16)) {
            f.setY(0);
            f.setHeight(1);
        }
        area = area.isEmpty() ? f : area.united(f);
    }
    if (area.isEmpty())
        return QRectF();
    return QRectF(0, 0, area.x() + area.width(), area.y() + area.height());
}

void FEView::superSetFrame(const QRect& frame)
{
    superSettingFrame_ = true;
    setGeometry(frame);
    superSettingFrame_ = false;
    followSize();
}

void FEView::setFrame(const QRect& frame)
{
    if (superSettingFrame_)
        return;
    const QRectF area = controlArea();
    QSizeF size = area.size();
    QWidget* viewport = parentWidget();
    if (viewport && qobject_cast<QAbstractScrollArea*>(viewport->parentWidget())) {
        const QSize visible = viewport->size();
        size = QSizeF(std::max(size.width(), double(visible.width())), std::max(size.height(), double(visible.height())));
    }
    setGeometry(QRect(frame.topLeft(), size.toSize()));
    followSize();
}

void FEView::followSize()
{
    if (!laidOut_.isValid() || size() == laidOut_) {
        laidOut_ = size();
        disabledWash_->setGeometry(rect());
        return;
    }
    FDSpringsStruts::resizeSubviews(this, laidOut_, size(), true);
    laidOut_ = size();
    disabledWash_->setGeometry(rect());
}

void FEView::resizeEvent(QResizeEvent* event)
{
    DVIdentifiedView::resizeEvent(event);
    followSize();
}

void FEView::watchScrollView()
{
    QWidget* viewport = parentWidget();
    if (!viewport || !qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) || viewport == watchedViewport_)
        return;
    if (watchedViewport_)
        watchedViewport_->removeEventFilter(this);
    watchedViewport_ = viewport;
    viewport->installEventFilter(this);
}

bool FEView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedViewport_ && event->type() == QEvent::Resize)
        setFrame(geometry());
    return DVIdentifiedView::eventFilter(watched, event);
}

// ---- Showing a record -------------------------------------------------------------------------

bool FEView::textReadsTrue(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    while (i < n && text[i] == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text[i];
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
           || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

void FEView::commitEditing() { commitEditingBut({}); }

void FEView::commitEditingBut(const QList<const FDFormControl*>& kept)
{
    if (recordNumberString_.isEmpty() || committing_)
        return;
    // Each control's action may reload the record (never rebuild the form): the wrappers are
    // taken from a copy and kept until the last one has acted.
    committing_ = true;
    const ActionScope scope(this, nullptr);
    const QList<QPointer<FEControl>> wrappers(controls_.begin(), controls_.end());
    for (const QPointer<FEControl>& wrapper : wrappers)
        if (FDFormControl* fc = wrapper ? FDFormControl::of(wrapper->NSControl()) : nullptr; fc && !kept.contains(fc))
            fc->commitEditing();
    committing_ = false;
}

bool FEView::isEditing() const
{
    if (recordNumberString_.isEmpty())
        return false;
    for (FEControl* wrapper : controls_)
        if (const FDFormControl* fc = FDFormControl::of(wrapper->NSControl()); fc && fc->isEditing())
            return true;
    return false;
}

QString FEView::commitTyping()
{
    QStringList refused;
    QList<const FDFormControl*> kept;
    const QString table = dictionary_.contentTable();
    for (FEControl* wrapper : std::as_const(controls_)) {
        const FDFormControl* fc = FDFormControl::of(wrapper->NSControl());
        const QString path = wrapper->info().valuePath();
        if (!fc || !fc->isEditing() || !fc->answersFormatter() || !database_ || table.isEmpty() || path.isEmpty()
            || !database_->namesForTable(table).contains(path))
            continue;
        // Read as the write reads typed text (see writeThrough).
        const QString typed = fc->stringValue();
        const QString type = database_->typeForTable(table, path);
        const KTFieldFormatting field(*database_, table, path);
        const bool unreadable = !typed.trimmed().isEmpty()
            && ((type == QLatin1String("Number") && !field.numberFromText(typed).has_value())
                || (type == QLatin1String("Date") && !field.dateFromText(typed).isValid()));
        if (!unreadable)
            continue;
        kept.append(fc);
        refused << field.whatFieldTakes(path);
    }
    commitEditingBut(kept);
    return refused.join(QLatin1Char(' '));
}

void FEView::setRecordNumber(const QString& id)
{
    // The record shown, read again (another writer changed it, every view is refreshed): what
    // is being typed into a field stays as typed, for the person's Return or Escape; another
    // record takes what was typed into this one first.
    const bool again = !id.isEmpty() && id == recordNumberString_;
    if (!again)
        commitEditing();
    const QString table = dictionary_.contentTable();
    DBCursorRef cursor;
    if (!id.isEmpty() && !table.isEmpty() && database_) {
        // The table name through the quoting helper, the id as a bound value.
        cursor = database_->executeQuery(QStringLiteral("SELECT * FROM %1 WHERE id=?").arg(DBDatabase::quoteIdentifier(table)),
                                         {id});
        if (!cursor && DBDatabase::isFailedRead(database_->lastFailure())) {
            // Not read (the disk, a busy database): no record is shown as gone, and nothing of
            // another record passes for it. The form keeps what it shows (the record shown
            // before, as it was read) and says why; the record is read again when next shown.
            setReadFailure(database_->lastFailureText());
            // Controls built anew meanwhile (a refresh) show that record as it was last read.
            if (!recordNumberString_.isEmpty() && rowId_ == recordNumberString_ && isWashed()) {
                setFormEnabled(true);
                applyPaths(table, nullptr, !again);
            }
            return;
        }
    }
    setReadFailure(QString());
    if (recordNumberString_.isEmpty() || id != recordNumberString_)
        lastEditedField_.clear();
    recordNumberString_ = id;
    if (id.isEmpty()) {
        setFormEnabled(false);
        return;
    }
    setFormEnabled(true);
    if (table.isEmpty() || !database_)
        return;
    if (!cursor || cursor->rowCount() == 0) {
        setFormEnabled(false);
        return;
    }
    setRow(cursor->rowAtIndex(0));
    rowId_ = id;
    applyPaths(table, nullptr, !again);
}

void FEView::setReadFailure(const QString& why)
{
    if (why == readFailure_)
        return;
    readFailure_ = why;
    emit readFailureDidChange();
}

void FEView::applyPaths(const QString& table, const FEControl* only, bool overTyping)
{
    const QStringList names = database_->namesForTable(table);
    const QSet<QString> fields(names.begin(), names.end());
    QHash<QString, QVariant> values;  // each field read and converted once per record
    auto valueOf = [&](const QString& path, bool* usable) -> QVariant {
        *usable = !path.isEmpty() && fields.contains(path);
        if (!*usable)
            return QVariant();
        auto it = values.constFind(path);
        if (it != values.cend())
            return *it;
        const QString text = row_.stringForColumn(table + QLatin1Char('.') + path);
        const QVariant v = database_->dbToNative(text, database_->typeForTable(table, path));
        values.insert(path, v);
        return v;
    };

    // A control that chooses among titles (a pop-up, a radio row, segments) over a Number or
    // Date field shows the title whose write would store what the record holds, each title read
    // as the field reads typed text: "20" or "20.0" for 20, "2026-12-01" for that day. None
    // shows when no title does.
    auto choiceFor = [&](const FDFormControl* fc, const QString& path, const QVariant& v) -> QVariant {
        const QStringList titles = fc->choiceTitles();
        if (titles.isEmpty() || !v.isValid() || isText(v))
            return v;
        const QString type = database_->typeForTable(table, path);
        if (type != QLatin1String("Number") && type != QLatin1String("Date"))
            return v;
        const KTFieldFormatting formatting(*database_, table, path);
        const QString stored = database_->nativeToDb(v, table, path, false);
        for (const QString& title : titles) {
            const std::optional<QVariant> read = formatting.valueFromTypedText(title);
            if (read && read->isValid() && database_->nativeToDb(*read, table, path, false) == stored)
                return title;
        }
        return QVariant();
    };

    for (FEControl* wrapper : std::as_const(controls_)) {
        if (only && wrapper != only)
            continue;
        QWidget* control = wrapper->NSControl();
        FDFormControl* fc = FDFormControl::of(control);
        if (!fc)
            continue;
        const ControlInfo info = wrapper->info();
        bool usable = false;

        QVariant v = valueOf(info.valuePath(), &usable);
        if (usable && (overTyping || !fc->isEditing()))
            fc->showValue(choiceFor(fc, info.valuePath(), v));

        v = valueOf(info.tooltipPath(), &usable);
        if (usable && isText(v))
            control->setToolTip(KTShownText::forToolTip(v.toString()));

        v = valueOf(info.enabledPath(), &usable);
        if (usable) {
            if (isNumber(v))
                control->setEnabled(v.toDouble() != 0);
            else if (isText(v))
                control->setEnabled(!v.toString().isEmpty());
        }

        v = valueOf(info.visiblePath(), &usable);
        if (usable) {
            if (isNumber(v))
                wrapper->setVisible(v.toDouble() != 0);
            else if (isText(v))
                wrapper->setVisible(textReadsTrue(v.toString()));
        }
    }
}

// ---- Enabling ---------------------------------------------------------------------------------

bool FEView::isWashed() const { return disabledWash_->isVisibleTo(this); }

void FEView::setFormEnabled(bool enabled)
{
    const bool noDictionary = dictionary_.isNull();
    if (enabled && !noDictionary) {
        disabledWash_->hide();
        return;
    }
    if (noDictionary || (dictionary_.hasContentTable() && !isWashed())) {
        for (FEControl* wrapper : std::as_const(controls_))
            if (FDFormControl* fc = FDFormControl::of(wrapper->NSControl()))
                fc->clearValue();
        disabledWash_->setGeometry(rect());
        disabledWash_->raise();
        disabledWash_->show();
    }
}

bool FEView::isFormEnabled() const
{
    const FEFormOwner* o = owner();
    const bool hasTable = o ? o->hasContentTable() : dictionary_.hasContentTable();
    return !hasTable || isWashed();
}

void FEView::setToNA()
{
    FEFormOwner* o = owner();
    if (!o)
        return;
    o->completeDataPanel();
    o->startDataPanelEditing(dictionary_.contentTable(), QString(), QString(), database_, this);
    o->deselectRecordBar();
}

void FEView::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    update();
}

void FEView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor::fromRgbF(0.94f, 0.94f, 0.94f));
    if (usesBackgroundColor_ && backgroundColor_.isValid()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(rect(), backgroundColor_);
    }
}

void FEView::mousePressEvent(QMouseEvent*) {}

// ---- The owner --------------------------------------------------------------------------------

QString FEView::formName() const
{
    if (const FEFormOwner* o = owner())
        return o->formName();
    return dictionary_.name();
}

QString FEView::contentTable() const
{
    if (const FEFormOwner* o = owner())
        return o->contentTable();
    return dictionary_.contentTable();
}

void FEView::refresh()
{
    if (FEFormOwner* o = owner())
        o->refresh();
}

QList<KTFormScriptControl*> FEView::scriptControls() const
{
    QList<KTFormScriptControl*> list;
    list.reserve(controls_.size());
    for (FEControl* c : controls_)
        list.append(c);
    return list;
}

void FEView::setFormSize(const QSizeF& size)
{
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    // Never smaller than the room the fixed controls need; the next layout of the scroll view
    // may grow it to the visible area again.
    const QSizeF area = controlArea().size();
    const QSizeF bounded(std::max(std::min(size.width(), 100000.0), area.width()),
                         std::max(std::min(size.height(), 100000.0), area.height()));
    setGeometry(QRect(pos(), bounded.toSize()));
    followSize();
}

void FEView::reloadData()
{
    if (FEFormOwner* o = owner())
        o->reloadData();
}

// ---- Window, focus and "form_opened" -------------------------------------------------------------

bool FEView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        watchScrollView();
        windowMayHaveChanged();
        break;
    default:
        break;
    }
    return DVIdentifiedView::event(event);
}

QWidget* FEView::hostWindow() const
{
    // A view is in a window once its top-level widget is a document's window, or one that has
    // been shown. A container that is not yet in its tab is a top-level widget too, but no
    // window: a "form_opened" sent there would find no document and be spent.
    QWidget* top = window();
    return top != this && (top->isVisible() || KTDocumentServices::forWindow(top)) ? top : nullptr;
}

void FEView::windowMayHaveChanged()
{
    QWidget* now = hostWindow();
    if (now == window_.data())
        return;
    window_ = now;
    if (recordNumberString_.isEmpty())
        setFormEnabled(false);
    sendFormOpened();
}

void FEView::sendFormOpened()
{
    const QList<FEControl*> wrappers = controls_;
    for (FEControl* wrapper : wrappers) {
        const QString script = wrapper->info().controlActionScript();
        if (script.isEmpty() || alreadySent_.contains(script))
            continue;
        sendMessageFromControl(wrapper, QStringLiteral("form_opened"));
        alreadySent_.append(script);
    }
}

void FEView::focusChanged(QWidget* now)
{
    pointDataPanelAt(now);
}

bool FEView::pointDataPanelAt(QWidget* focused)
{
    if (!focused || !isAncestorOf(focused))
        return false;
    FEControl* found = nullptr;
    for (FEControl* wrapper : std::as_const(controls_)) {
        QWidget* control = wrapper->NSControl();
        if (control && (control == focused || control->isAncestorOf(focused)))
            found = wrapper;
    }
    if (!found)
        return false;
    const QString path = found->info().valuePath();
    FEFormOwner* o = owner();
    if (path.isEmpty() || recordNumberString_.isEmpty() || !o)
        return false;
    o->startDataPanelEditing(dictionary_.contentTable(), path, recordNumberString_, database_, this);
    return true;
}

// ---- Actions ----------------------------------------------------------------------------------

const QStringList& FEView::knownActions()
{
    static const QStringList actions = {
        QStringLiteral("takeStringValueFrom:"), QStringLiteral("takeObjectValueFrom:"),
        QStringLiteral("takeIntValueFrom:"),    QStringLiteral("takeIntegerValueFrom:"),
        QStringLiteral("takeFloatValueFrom:"),  QStringLiteral("takeDoubleValueFrom:"),
        QStringLiteral("performClick:"),        QStringLiteral("selectText:"),
        QStringLiteral("startAnimation:"),      QStringLiteral("stopAnimation:"),
    };
    return actions;
}

bool FEView::controlAnswersAction(QWidget* control, const QString& action)
{
    FDFormControl* fc = FDFormControl::of(control);
    if (!fc || !knownActions().contains(action))
        return false;
    if (action == QLatin1String("performClick:"))
        return qobject_cast<QAbstractButton*>(control) != nullptr;
    if (action == QLatin1String("selectText:"))
        return qobject_cast<QLineEdit*>(control) != nullptr;
    if (action == QLatin1String("startAnimation:") || action == QLatin1String("stopAnimation:"))
        return dynamic_cast<RNFormProgressIndicator*>(control) != nullptr;
    return fc->valueSetters() != 0;  // every form control but a shape takes a value
}

void FEView::performAction(QWidget* target, const QString& action, QWidget* sender)
{
    FDFormControl* to = FDFormControl::of(target);
    FDFormControl* from = FDFormControl::of(sender);
    if (!to)
        return;
    if (action == QLatin1String("performClick:")) {
        // A click passed on to a control whose action is under way (two buttons that click each
        // other, or a button that clicks itself) is not taken: it would never end.
        if (acting_.contains(target))
            return;
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->click();
    } else if (action == QLatin1String("selectText:")) {
        if (auto* field = qobject_cast<QLineEdit*>(target))
            field->selectAll();
    } else if (action == QLatin1String("startAnimation:")) {
        if (auto* p = dynamic_cast<RNFormProgressIndicator*>(target))
            p->startAnimation();
    } else if (action == QLatin1String("stopAnimation:")) {
        if (auto* p = dynamic_cast<RNFormProgressIndicator*>(target))
            p->stopAnimation();
    } else if (from) {
        const QVariant value = from->objectValue();
        if (action == QLatin1String("takeStringValueFrom:"))
            to->showValue(from->stringValue());
        else if (action == QLatin1String("takeObjectValueFrom:"))
            to->showValue(value);
        else if (action == QLatin1String("takeIntValueFrom:") || action == QLatin1String("takeIntegerValueFrom:"))
            to->showValue(value.typeId() == QMetaType::Double ? KTWholeNumber::clamped(value.toDouble()) : value.toLongLong());
        else
            to->showValue(value.toDouble());
    }
}

void FEView::forceAction(QObject* sender) { controlAction(sender); }

void FEView::controlAction(QObject* sender)
{
    // What follows may rebuild the form (a control clicked through the target and action, a
    // nested form opening): the wrapper and the sender stay until the action has ended.
    QPointer<FEView> self(this);
    const ActionScope scope(this, sender);
    FEControl* wrapper = wrapperForControl(sender);
    sendMessageFromControl(wrapper, QStringLiteral("controlWillAction"));

    if (wrapper) {
        const ControlInfo info = wrapper->info();
        if (info.has(ControlInfo::Target) && info.has(ControlInfo::Action)) {
            FEControl* target = controlWithUUID(info.target());
            QWidget* targetControl = target ? target->NSControl() : nullptr;
            if (targetControl && controlAnswersAction(targetControl, info.action()))
                performAction(targetControl, info.action(), qobject_cast<QWidget*>(sender));
            if (!self)
                return;
        }
    }

    const QString table = dictionary_.contentTable();
    const QString path = wrapper ? wrapper->info().valuePath() : QString();
    if (!table.isEmpty() && !path.isEmpty() && database_ && database_->allNamesForTable(table).contains(path)
        && database_->typeForTable(table, path) == kRelationship) {
        editRelationship(wrapper, table, path);
        return;
    }
    writeThrough(wrapper, sender, table, path);
}

void FEView::finishAction(FEControl* wrapper, bool reload)
{
    sendMessageFromControl(wrapper, QStringLiteral("controlDidAction"));
    sendMessageFromControl(wrapper, QString());
    if (reload)
        reloadData();
}

void FEView::editRelationship(FEControl* wrapper, const QString& table, const QString& path)
{
    KTDocumentServices* document = KTDocumentServices::forWindow(this);
    const KTList lines = document ? document->relationships().list(QStringLiteral("Lines")) : KTList();
    KTDict line;
    QString other;
    bool backwards = false;
    for (const KTDict& l : lines.dicts()) {
        if (l.string(QStringLiteral("Start Table")) == table && l.string(QStringLiteral("Start Field")) == path) {
            line = l;
            other = l.string(QStringLiteral("End Table"));
            backwards = false;
            break;
        }
        if (l.string(QStringLiteral("End Table")) == table && l.string(QStringLiteral("End Field")) == path) {
            line = l;
            other = l.string(QStringLiteral("Start Table"));
            backwards = true;
            break;
        }
    }
    if (line.isNull() || recordNumberString_.isEmpty()) {
        finishAction(wrapper, true);
        return;
    }
    const DBCursorRef cursor = database_->executeQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id=?").arg(DBDatabase::quoteIdentifier(table)), {recordNumberString_});
    if (!cursor) {
        // The links could not be read: nothing opens on a list not read (its records would show
        // as none linked), and the person is told why.
        showAlert(KTDatabase::makeAlert(QStringLiteral("The linked records could not be read."),
                                        QStringLiteral("%1 Nothing was opened.").arg(database_->lastFailureText())));
        finishAction(wrapper, false);
        return;
    }
    if (cursor->rowCount() == 0) {
        finishAction(wrapper, true);
        return;
    }
    const QString links = cursor->rowAtIndex(0).stringForColumn(table + QLatin1Char('.') + path);
    // The nested view refreshes every view of the container, this one too: its controls are
    // built anew, and the wrapper of the button clicked is kept only until the action ends.
    QPointer<FEView> self(this);
    if (FEFormOwner* o = owner())
        o->beginRelEdit(recordNumberString_, other, links, line, path, backwards);
    if (self)
        finishAction(wrapper, false);
}

void FEView::writeThrough(FEControl* wrapper, QObject* sender, const QString& table, const QString& path)
{
    if (table.isEmpty() || !wrapper || !database_ || recordNumberString_.isEmpty()) {
        finishAction(wrapper, true);
        return;
    }
    if (path.isEmpty() || !database_->namesForTable(table).contains(path)) {
        finishAction(wrapper, true);
        return;
    }
    const QString type = database_->typeForTable(table, path);
    const FDFormControl* fc = FDFormControl::of(sender);
    // A field a person types a number or a date into hands on the text typed, not what its
    // formatter made of it ("7" of "7abc", nothing of "abc"): the write reads it as every editor
    // reads typed text and refuses what it cannot read, saying what the field takes. (A field
    // emptied clears the value, as before.)
    const bool typed = (type == QLatin1String("Number") || type == QLatin1String("Date")) && fc && fc->answersFormatter()
        && !fc->stringValue().trimmed().isEmpty();
    // A push button's value is its state, 0: a click on one bound to a field that takes numbers
    // writes it (a Number field's 0, a Yes/No field's No), as stored forms use such buttons; over
    // any other field it writes nothing (never a "0" over a text, a date or a list).
    const bool stateless = dynamic_cast<const FDButton*>(fc) && type != QLatin1String("Number") && type != QLatin1String("Yes/No");
    const std::optional<QVariant> value = !fc || stateless ? std::nullopt
        : typed ? std::optional<QVariant>(fc->stringValue())
                : fc->valueForWrite(type == QLatin1String("Text") || type == QLatin1String("Options"));
    if (!value) {
        finishAction(wrapper, true);
        return;
    }
    // A Number field takes a number and a Date field a date (or text, read as typed text): a
    // value of another kind (a slider's number over a Date field, a date picker's date over a
    // Number field) is refused as a text the field cannot read is, and the stored value stays.
    const bool otherKind = value->isValid() && !isText(*value)
        && ((type == QLatin1String("Number") && !isNumber(*value))
            || (type == QLatin1String("Date") && value->typeId() != QMetaType::QDateTime
                && value->typeId() != QMetaType::QDate));
    KTAlert alert = otherKind ? KTDatabase::makeAlert(KTFieldFormatting(*database_, table, path).whatFieldTakes(path),
                                                      QStringLiteral("The value stored before stays."))
                              : database_->insertNativeValue(*value, table, path, recordNumberString_);
    lastEditedField_ = path;
    if (alert) {
        showAlert(std::move(alert));
        setRecordNumber(recordNumberString_);
        // The control shows the stored value again (the value last read when it could not be
        // read back), never the one refused, whatever it still holds as typed.
        applyPaths(table, wrapper, true);
    }
    finishAction(wrapper, true);
}

void FEView::showAlert(std::unique_ptr<QMessageBox> alert)
{
    if (!alert)
        return;
    QMessageBox* box = alert.release();
    box->setParent(window() != this ? window() : nullptr, box->windowFlags() | Qt::Sheet);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---- Scripts ----------------------------------------------------------------------------------

bool FEView::sendMessageFromControl(FEControl* wrapper, const QString& functionName)
{
    if (!wrapper)
        return true;
    const ControlInfo info = wrapper->info();
    QString function = functionName;
    const QString type = info.controlActionType();
    if (function.isNull() && type == ControlInfo::ActionTypeCall && info.has(ControlInfo::ScriptBridgeName))
        function = QStringLiteral("form_") + info.scriptBridgeName();
    if (!info.has(ControlInfo::ControlActionType))
        return true;
    if (type == ControlInfo::ActionTypeRun && !function.isNull())
        return true;
    if (type == ControlInfo::ActionTypeCall && function.isNull())
        return true;
    if (!info.has(ControlInfo::ControlActionScript))
        return true;
    KTDocumentServices* document = hostWindow() ? KTDocumentServices::forWindow(this) : nullptr;
    if (!document)
        return true;
    KTDict script;
    for (const KTDict& s : document->scripts().dicts()) {
        if (s.string(QStringLiteral("Name")) == info.controlActionScript()) {
            script = s;
            break;
        }
    }
    if (script.isNull() || !KTFormScriptHost::hasRunner())
        return true;
    if (!function.isNull() && function.isEmpty())
        return true;
    KTFormScriptCall call;
    call.scriptName = script.string(QStringLiteral("Name"));
    if (!function.isNull()) {
        if (!KTFormScriptHost::scriptDefinesFunction(script.string(QStringLiteral("Code String")), function))
            return true;
        call.function = function;
        if (info.has(ControlInfo::ScriptBridgeName))
            call.controlName = info.scriptBridgeName();
    }
    // The run starts from the event loop, in the order of the calls, for the document the view
    // is in then: a view or a document that went meanwhile runs nothing.
    QMetaObject::invokeMethod(
        this,
        [this, call, document] {
            if (hostWindow() && KTDocumentServices::forWindow(this) == document)
                KTFormScriptHost::run(document, this, call);
        },
        Qt::QueuedConnection);
    return true;
}
