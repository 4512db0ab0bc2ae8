/*
 * Shows and edits one search condition, held in the dictionary d_, through a field pop-up, an
 * operator pop-up and an operand control that fits the field's type. Choosing a field runs
 * path2(), which rebuilds the other two controls and goes on to compareOp(), which in turn stores
 * the operand through operand(). Each of these writes d_ and marks a notice as pending; the
 * outermost one sends it to the bar when it ends. The constructor takes the same path to store
 * what the controls show, before a bar is attached.
 */
#include "shell/bars/DVQueryFilterComponent.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "core/data/KTSavedQuery.h"
#include "platform/KTList.h"
#include "shell/bars/DVQueryFilterDatePicker.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryFilterNumberField.h"
#include "shell/bars/DVQueryFilterView.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/WhiteAddButton.h"
#include "toolkit/controls/WhitePopUpButton.h"
#include "toolkit/controls/WhiteRemoveButton.h"

#include <QDateTimeEdit>
#include <algorithm>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

using namespace KTSavedQuery;

namespace {

const QString kYesNo = QStringLiteral("Yes/No");

enum class OperandKind { None, Text, InsetText, Date, Tokens };

// Types not listed here, Yes/No among them, get no operand control.
OperandKind operandKindFor(const QString& type)
{
    if (type == QLatin1String("Text") || type == QLatin1String("File Path") || type == QLatin1String("Options"))
        return OperandKind::InsetText;
    if (type == QLatin1String("Number") || type == QLatin1String("Primary Key"))
        return OperandKind::Text;
    if (type == QLatin1String("Date"))
        return OperandKind::Date;
    if (type == QLatin1String("List"))
        return OperandKind::Tokens;
    return OperandKind::None;
}

// The texts of a token list typed as "a, b, c".
KTList tokensOf(const QString& text)
{
    // Pieces are trimmed and blank ones dropped, so "red, , blue " gives red and blue, and a blank
    // text gives a list without items.
    KTList tokens = KTList::make();
    for (const QString& piece : text.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty())
            tokens.append(piece.trimmed());
    return tokens;
}

}  // namespace

// Collects the notices of one user action into one notice to the bar (one re-query of the
// owner's rows per choice, however many keys the choice wrote).
class DVQueryFilterComponentNotice {
public:
    explicit DVQueryFilterComponentNotice(int& depth, bool& pending, DVQueryFilterComponent* row)
        : depth_(depth), pending_(pending), row_(row)
    {
        ++depth_;
    }
    ~DVQueryFilterComponentNotice()
    {
        // Only the outermost notice sends: path2() calls compareOp(), which calls operand(), so
        // the depth climbs to 3 and the bar is told once, when it is back at 0. The pending flag
        // is cleared before the call, so a notice raised by the bar's own reaction is not wiped
        // out afterwards.
        if (--depth_ == 0 && pending_ && row_) {
            pending_ = false;
            if (DVQueryFilterView* bar = row_->bar())
                bar->alertDelegate();
        }
    }

private:
    int& depth_;
    bool& pending_;
    QPointer<DVQueryFilterComponent> row_;
};

namespace {
// Shared by the rows of a thread, so that nested calls count together whichever row they belong
// to.
thread_local int gNoticeDepth = 0;
thread_local bool gNoticePending = false;
}  // namespace

// Belongs at the top of a method that changes d_: the local object's destructor then sends the
// notice on every way out, early returns included.
#define KT_ONE_NOTICE DVQueryFilterComponentNotice notice_(gNoticeDepth, gNoticePending, this)

// The label is itself the value stored under CompareOp, and stored conditions are compared with
// these texts. Rewording one would leave conditions saved with the old wording without a match in
// the menu. An unlisted type gets an empty list, which makes the condition incomplete.
QStringList DVQueryFilterComponent::operatorsForType(const QString& type)
{
    if (type == QLatin1String("Text") || type == QLatin1String("Options"))
        return {QStringLiteral("is equal to"), QStringLiteral("is not equal to"),
                QStringLiteral("is case insensitive equal to"), QStringLiteral("contains"), QStringLiteral("starts with"),
                QStringLiteral("ends with")};
    if (type == QLatin1String("File Path"))
        return {QStringLiteral("is equal to"), QStringLiteral("is case insensitive equal to"), QStringLiteral("contains"),
                QStringLiteral("starts with"), QStringLiteral("ends with")};
    if (type == QLatin1String("Number") || type == QLatin1String("Primary Key"))
        return {QStringLiteral("= equal to"), QString::fromUtf16(u"\u2260 not equal to"), QStringLiteral("< less than"),
                QStringLiteral("> greater than"), QString::fromUtf16(u"\u2264 less than or equal to"),
                QString::fromUtf16(u"\u2265 greater than or equal to")};
    if (type == QLatin1String("Date"))
        return {QStringLiteral("is equal to"), QStringLiteral("is not equal to"), QStringLiteral("is before"),
                QStringLiteral("is after"), QStringLiteral("is before or equal to"), QStringLiteral("is after or equal to")};
    if (type == kYesNo)
        return {QStringLiteral("is yes"), QStringLiteral("is no")};
    if (type == QLatin1String("List"))
        return {QStringLiteral("is equal to"), QStringLiteral("is not equal to")};
    return {};
}

DVQueryFilterComponent::DVQueryFilterComponent(const QRect& frame, const KTDict& condition, bool evenRow,
                                               KTDatabase* database, QWidget* parent)
    : QWidget(parent), d_(condition), database_(database), evenRow_(evenRow), startFrame_(frame), endFrame_(frame)
{
    setObjectName(QStringLiteral("conditionRow"));
    setGeometry(frame);
    const qreal W = frame.width();
    const qreal H = frame.height();
    const QSizeF c = DVQueryFilterHeader::circleSize();
    const int cw = int(c.width());
    const int ch = int(c.height());
    const int by = int(H / 2 - c.height() / 2);

    add_ = new WhiteAddButton(QRect(int(W - cw - buttonMargin), by, cw, ch), this);
    add_->setObjectName(QStringLiteral("addRowButton"));
    connect(add_, &QAbstractButton::clicked, this, &DVQueryFilterComponent::addButton);
    remove_ = new WhiteRemoveButton(QRect(int(W - 2 * cw - 2 * buttonMargin), by, cw, ch), this);
    remove_->setObjectName(QStringLiteral("removeRowButton"));
    connect(remove_, &QAbstractButton::clicked, this, &DVQueryFilterComponent::removeButton);

    path2_ = new WhitePopUpButton(QRect(5, int(H / 2 - c.height() / 2 - 3), 60, ch + 3), this);
    path2_->setObjectName(QStringLiteral("fieldPopUp"));
    const QString table = d_.string(Table);
    // A stored condition names its field; a new one gets the first field and operator.
    const bool stored = !d_.string(Field).isEmpty();
    // The type is read from the database again, since the field may have changed since the
    // condition was stored; a field the database gives no type for loses its Datatype.
    if (d_.contains(Table)) {
        if (d_.contains(Field)) {
            const QString type = fieldType(d_.string(Field));
            if (type.isEmpty())
                d_.remove(Datatype);
            else
                d_.set(Datatype, type);
        }
        const QStringList names = database_ ? database_->allNamesForTable(table) : QStringList();
        path2_->addItems(names);
        if (names.contains(d_.string(Field)))
            path2_->setStringValue(d_.string(Field));
        else if (!names.isEmpty()) {
            // The pop-up already shows this name, as a QComboBox selects the first item added to
            // an empty list; only the condition has to catch up.
            d_.set(Field, names.first());
            d_.set(Datatype, fieldType(names.first()));
        }
        if (!d_.contains(Field))
            path2_->setCurrentIndex(-1);
    } else {
        path2_->setEnabled(false);
    }
    // activated reports choices made by the user and not setCurrentIndex(), so filling the pop-up
    // in code does not start path2().
    connect(path2_, &QComboBox::activated, this, [this](int index) { path2(path2_->itemText(index)); });
    fitFieldPopUp();

    // QRect::right() is x + width - 1, hence the 1 before the gap of 5: a field pop-up at 5 and 60
    // wide puts this one at 70.
    compareOp_ = new WhitePopUpButton(QRect(path2_->geometry().right() + 1 + 5, path2_->y(), 120, 22), this);
    compareOp_->setObjectName(QStringLiteral("operatorPopUp"));
    connect(compareOp_, &QComboBox::activated, this, [this](int index) {
        // The title of an operator not known is no operator to choose.
        if (compareOp_->itemData(index).toBool())
            return;
        compareOp(compareOp_->itemText(index));
    });

    const QString shown = path2_->currentText();
    if (d_.string(Type) == Parameters && !shown.isEmpty()) {
        const QString t = fieldType(shown);
        const QStringList labels = operatorsForType(t);
        const QString op = d_.string(CompareOp);
        if (d_.string(Datatype).isEmpty() && d_.string(Field) == QLatin1String("id"))
            d_.set(Datatype, QStringLiteral("Primary Key"));
        unknownOperator_ = stored && KTSavedQuery::hasUnknownOperator(d_, database_);
        if (!unknownOperator_ && !labels.contains(op) && labels.isEmpty()) {
            // A field without operators (a picture, a relationship): the condition stays
            // incomplete and restricts nothing.
            d_.remove(CompareOp);
            d_.remove(Operand);
        }
        // The menu is still empty when this starts, so the operator pop-up shrinks to width 0 and
        // the operand is placed against that. The setOldWidth() call further down, once the menu
        // has its title, widens the pop-up and moves the operand along.
        setUpOperandAndCompareOpWithDatatypePart2(t, 120);
        if (unknownOperator_) {
            // Kept as it was stored, and shown so: it matches no row until an operator is chosen.
            const QString title = op.isEmpty() ? tr("no operator") : tr("unknown: %1").arg(op);
            compareOp_->insertItem(0, title, true);
            compareOp_->setCurrentIndex(0);
            const QString why = op.isEmpty()
                ? tr("This condition has no operator Kelto knows, so it matches no record. Choose an operator.")
                : tr("Kelto does not know the operator \u201c%1\u201d for this field, so the condition matches no "
                     "record. Choose an operator.")
                      .arg(op);
            compareOp_->setToolTip(why);
            setToolTip(why);
        } else if (!op.isEmpty() && !labels.contains(op)) {
            // An operator the menu no longer offers for the type, but that the filter still
            // applies: shown as it is.
            compareOp_->addItem(op);
        }
        if (!unknownOperator_)
            compareOp_->setStringValue(d_.string(CompareOp));
        setOldWidth(compareOp_->width());
        // The stored operand must be in the control before compareOp() runs below, because that
        // ends in operand(), which writes the control's value back into d_. In the other order an
        // empty control would overwrite the stored value.
        if (d_.contains(Operand))
            putOperand(d_.value(Operand));
        // Store what the controls show; the bar hears of it once the row is attached. A
        // condition of an unknown operator keeps what it holds.
        if (!unknownOperator_) {
            compareOp(compareOp_->currentText());
            if (operand_)
                operand();
        }
    } else {
        compareOp_->hide();
    }
}

// Empty without a database or a field name; callers treat an empty type as a field without
// operators or operand.
QString DVQueryFilterComponent::fieldType(const QString& field) const
{
    return database_ && !field.isEmpty() ? database_->typeForTable(d_.string(Table), field) : QString();
}

DVQueryFilterView* DVQueryFilterComponent::bar() const
{
    return bar_;
}

// Told directly and not through tellBar(), which only marks a notice and relies on a running
// KT_ONE_NOTICE to send it.
void DVQueryFilterComponent::setSuperviewTo(DVQueryFilterView* bar)
{
    bar_ = bar;
    if (bar_)
        bar_->alertDelegate();
}

// Only sets a flag, so calling it several times in one action still gives one notice. The caller
// must hold a KT_ONE_NOTICE, and a row without a bar marks nothing.
void DVQueryFilterComponent::tellBar()
{
    if (bar_)
        gNoticePending = true;
}

void DVQueryFilterComponent::fitFieldPopUp()
{
    path2_->resize(int(std::ceil(path2_->widthOfFit())), path2_->height());
}

void DVQueryFilterComponent::setUpOperandAndCompareOpWithDatatypePart1(const QString& type)
{
    compareOp_->clear();
    compareOp_->addItems(operatorsForType(type));
    compareOp_->setCurrentIndex(compareOp_->count() > 0 ? 0 : -1);
}

// Refills the operator menu, then replaces the operand control with one for the type. The new
// control starts without the condition's value; the constructor puts it in with putOperand(),
// while path2() lets the fresh control's value become the new operand.
void DVQueryFilterComponent::setUpOperandAndCompareOpWithDatatypePart2(const QString& type, qreal oldWidth)
{
    setOldWidth(oldWidth);
    setUpOperandAndCompareOpWithDatatypePart1(type);
    // Hidden at once but deleted only when control is back in the event loop. Clearing operand_
    // keeps the other methods from reading the old control until then.
    if (operand_) {
        operand_->hide();
        operand_->deleteLater();
        operand_ = nullptr;
    }
    operandType_ = type;
    const OperandKind kind = operandKindFor(type);
    QWidget* control = nullptr;
    switch (kind) {
    case OperandKind::None:
        break;
    case OperandKind::Text: {
        // Its number is read as the field's cells read a number typed into them.
        const QString field = d_.string(Field);
        const KTFieldFormatting formatting = database_ ? KTFieldFormatting(*database_, d_.string(Table), field)
                                                       : KTFieldFormatting();
        auto* number = new DVQueryFilterNumberField(formatting, field, this);
        connect(number, &DVQueryFilterNumberField::operandEntered, this, &DVQueryFilterComponent::operand);
        control = number;
        break;
    }
    case OperandKind::InsetText:
    case OperandKind::Tokens: {
        auto* field = new QLineEdit(this);
        if (kind == OperandKind::Tokens)
            field->setPlaceholderText(QStringLiteral("item, item"));
        connect(field, &QLineEdit::returnPressed, this, &DVQueryFilterComponent::operand);
        // Leaving the field after changing it counts as entering the value too.
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            // Return emits editingFinished too, but the field still has focus then, so
            // returnPressed alone enters the value. On leaving the field, only a value that
            // differs from the stored one is entered, which spares the bar a needless query.
            if (!field->hasFocus() && operandValue() != d_.value(Operand))
                operand();
        });
        control = field;
        break;
    }
    case OperandKind::Date: {
        // Its moment is the one it shows; a date typed whole is read as the field's cells read it.
        const QString field = d_.string(Field);
        const KTFieldFormatting formatting = database_ ? KTFieldFormatting(*database_, d_.string(Table), field)
                                                       : KTFieldFormatting();
        auto* picker = new DVQueryFilterDatePicker(formatting, field, this);
        picker->setCalendarPopup(true);
        picker->setAutoFillBackground(true);
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, &DVQueryFilterComponent::operand);
        control = picker;
        break;
    }
    }
    if (control) {
        control->setObjectName(QStringLiteral("operand"));
        control->setFont(KTControlFont::system(11));
        control->setAttribute(Qt::WA_MacSmallSize);
        // Text and token fields share a class but not a frame: only the inset kind is cut by one
        // pixel at top and bottom, so a height of 22 becomes 20.
        QRect frame = operandFrame();
        if (kind == OperandKind::InsetText)
            frame.adjust(0, 1, 0, -1);
        control->setGeometry(frame);
        control->show();
        operand_ = control;
    }
}

// Fits the operator pop-up to its title and lets the operand take up the difference, its right
// edge staying put. With oldWidth 120 and a fit of 90, d is 30: the pop-up loses 30, and the
// operand moves 30 left and grows by 30. The pop-up ends at the fitted width only if oldWidth is
// its present width. An empty menu counts as width 0.
void DVQueryFilterComponent::setOldWidth(qreal oldWidth)
{
    const qreal fit = compareOp_->count() > 0 ? compareOp_->widthOfFit() : 0;
    const int d = int(std::round(oldWidth - fit));
    compareOp_->resize(compareOp_->width() - d, compareOp_->height());
    if (operand_ && operandType_ != kYesNo)
        operand_->setGeometry(operand_->x() - d, operand_->y(), operand_->width() + d, operand_->height());
}

// The gap after the operator pop-up is 5 plus the field pop-up's own x, so 10 when that stands at
// 5. The right side is kept free for the two round buttons, and a narrow row gives width 0 instead
// of a negative one.
QRect DVQueryFilterComponent::operandFrame() const
{
    const int x = compareOp_->x() + compareOp_->width() + 5 + path2_->x();
    const int y = path2_->y() + 1;
    return QRect(x, y, qMax(0, width() - x - 4 * buttonMargin - 36), path2_->height());
}

// Shows a stored value in whichever control is present. Lists are joined as "a, b", the form
// tokensOf() splits again.
void DVQueryFilterComponent::putOperand(const QVariant& value)
{
    if (auto* number = qobject_cast<DVQueryFilterNumberField*>(operand_.data())) {
        number->setOperand(value);
    } else if (auto* field = qobject_cast<QLineEdit*>(operand_.data())) {
        if (value.typeId() == qMetaTypeId<KTList>())
            field->setText(value.value<KTList>().toStringList().join(QStringLiteral(", ")));
        else if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
            field->setText(value.toStringList().join(QStringLiteral(", ")));
        else
            field->setText(value.toString());
    } else if (auto* picker = qobject_cast<DVQueryFilterDatePicker*>(operand_.data())) {
        // A bare date becomes the start of that day. A value that is no valid date leaves the
        // picker as it was.
        if (value.typeId() == QMetaType::QDate)
            picker->setMoment(value.toDate().startOfDay());
        else if (value.toDateTime().isValid())
            picker->setMoment(value.toDateTime());
    }
}

// The counterpart of putOperand(): a list for token fields, the text as typed for other line
// edits, a date and time for the picker, and an invalid QVariant when there is no control.
// operandType_ tells token fields from plain ones, so it has to match the control.
QVariant DVQueryFilterComponent::operandValue() const
{
    if (auto* number = qobject_cast<DVQueryFilterNumberField*>(operand_.data()))
        return number->operand();
    if (auto* field = qobject_cast<QLineEdit*>(operand_.data()))
        return operandKindFor(operandType_) == OperandKind::Tokens ? QVariant(tokensOf(field->text()))
                                                                    : QVariant(field->text());
    if (auto* picker = qobject_cast<QDateTimeEdit*>(operand_.data()))
        return picker->dateTime();
    return QVariant();
}

// Order matters here: Field is set first, because the new operand control is built with the
// formatting of the field named in d_. The operator pop-up then moves to the new end of the field
// pop-up.
void DVQueryFilterComponent::path2(const QString& fieldName)
{
    KT_ONE_NOTICE;
    d_.set(Field, fieldName);
    const QString type = fieldType(fieldName);
    if (type.isEmpty())
        d_.remove(Datatype);
    else
        d_.set(Datatype, type);
    path2_->setStringValue(fieldName);
    fitFieldPopUp();
    const qreal w0 = compareOp_->width();
    compareOp_->move(path2_->x() + path2_->width() + 5, path2_->y());
    setUpOperandAndCompareOpWithDatatypePart2(type, w0);
    compareOp_->setStringValue(d_.string(CompareOp));
    // Set back to 120 so that the 120 passed on is its true width and the pop-up ends at the
    // fitted width, whatever the steps above made of it. The operand's frame is then computed
    // afresh from that.
    compareOp_->resize(120, 22);
    setOldWidth(120);
    if (operand_) {
        QRect frame = operandFrame();
        if (operandKindFor(type) == OperandKind::InsetText)
            frame.adjust(0, 1, 0, -1);
        operand_->setGeometry(frame);
    }
    tellBar();
    compareOp_->show();
    update();
    // Stores the operator the rebuilt menu shows, and the operand with it, within the same notice.
    compareOp(compareOp_->currentText());
}

void DVQueryFilterComponent::compareOp(const QString& label)
{
    KT_ONE_NOTICE;
    if (unknownOperator_) {
        // An operator chosen: the title of the unknown one goes.
        unknownOperator_ = false;
        // Backwards, because removing an item shifts the ones after it. Items that carry true as
        // their data are the titles of unknown operators.
        for (int i = compareOp_->count() - 1; i >= 0; --i)
            if (compareOp_->itemData(i).toBool())
                compareOp_->removeItem(i);
        compareOp_->setToolTip(QString());
        setToolTip(QString());
        update();
    }
    if (label.isEmpty())
        d_.remove(CompareOp);  // an empty menu leaves the condition incomplete
    else
        d_.set(CompareOp, label);
    compareOp_->setStringValue(label);
    setOldWidth(compareOp_->width());
    // The operator itself holds the answer ("is yes", "is no"), so an operand left over from a
    // field of another type is removed.
    if (operandType_ == kYesNo || d_.string(Datatype) == kYesNo) {
        d_.remove(Operand);
        tellBar();
        return;
    }
    if (operand_) {
        operand_->show();
        operand();
    }
    tellBar();
}

void DVQueryFilterComponent::operand()
{
    KT_ONE_NOTICE;
    if (!operand_)
        return;
    if (auto* number = qobject_cast<DVQueryFilterNumberField*>(operand_.data()))
        number->readText();  // what is typed, read as the field's cells read it
    // Replaces the whole stored operand, even when the control is empty. Rows without a control
    // have returned above and leave d_ alone.
    d_.set(Operand, operandValue());
    tellBar();
}

void DVQueryFilterComponent::addButton()
{
    // Clicks are dropped while an animation runs, so that rows are not added while others are
    // still moving.
    if (RNBlockAnimator::isAnimating())
        return;
    if (bar_ && d_.string(Type) == Parameters)
        bar_->addParameterComponent();
}

void DVQueryFilterComponent::removeButton()
{
    if (RNBlockAnimator::isAnimating())
        return;
    // The last statement on purpose: whatever the bar does with this row, nothing here uses it
    // afterwards.
    if (bar_ && d_.string(Type) == Parameters)
        bar_->removeParameterComponentWithObject(this);
}

// The buttons keep their distance from the right edge and the operand stretches up to them; the
// pop-ups stay in place. The 56 kept free equals the 4 * buttonMargin + 36 of operandFrame() for a
// margin of 5, so the two belong together.
void DVQueryFilterComponent::superviewSizeDidChange()
{
    if (!bar_)
        return;
    resize(bar_->width(), height());
    const QSizeF c = DVQueryFilterHeader::circleSize();
    const int W = width();
    add_->move(int(W - c.width() - buttonMargin), add_->y());
    remove_->move(int(W - 2 * c.width() - 2 * buttonMargin), remove_->y());
    if (operand_)
        operand_->resize(qMax(0, W - operand_->x() - 56), operand_->height());
}

// Starts a change of stripe for a row about to move. The frames give evenOpacity() the two ends of
// the way, and finishSettingEvenRow() has to follow, or the shade would go on depending on the
// row's position.
void DVQueryFilterComponent::setEvenRow(bool evenRow, const QRectF& oldFrame, const QRectF& newFrame)
{
    evenRow_ = evenRow;
    startFrame_ = oldFrame;
    endFrame_ = newFrame;
    inProgress_ = true;
    update();
}

void DVQueryFilterComponent::finishSettingEvenRow()
{
    inProgress_ = false;
    startFrame_ = endFrame_ = QRectF(geometry());
    update();
}

// At rest 1 or 0. During a move, f is read from the row's present y and runs from 0 at the larger
// y to 1 at the smaller: between 48 and 24, a row at 36 has f = 12 / 24 = 0.5. Equal ends would
// divide by zero, so f is 1 there, and the clamp holds positions outside the two frames.
qreal DVQueryFilterComponent::evenOpacity() const
{
    if (!inProgress_)
        return evenRow_ ? 1 : 0;
    const qreal ymax = std::max(startFrame_.y(), endFrame_.y());
    const qreal ymin = std::min(startFrame_.y(), endFrame_.y());
    qreal f = ymax > ymin ? (ymax - y()) / (ymax - ymin) : 1;
    f = std::clamp(f, qreal(0), qreal(1));
    return evenRow_ ? f : 1 - f;
}

void DVQueryFilterComponent::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool key = isActiveWindow();
    const QColor even = key ? QColor::fromRgbF(0.808f, 0.867f, 0.976f) : QColor::fromRgbF(0.878f, 0.878f, 0.878f);
    const QColor odd = key ? QColor::fromRgbF(0.898f, 0.925f, 0.973f) : QColor::fromRgbF(0.925f, 0.925f, 0.925f);
    // The odd shade is always laid down in full and the even one over it at evenOpacity(), so a
    // moving row blends from one to the other. Inactive windows use greys.
    p.fillRect(rect(), odd);
    p.setOpacity(evenOpacity());
    p.fillRect(rect(), even);
    // The opacity must go back to 1 first: on an odd row it is 0 and the warning colour would not
    // show. The colour's own alpha of 110 lets the stripe shine through.
    if (unknownOperator_) {
        // A condition of an unknown operator stands out.
        p.setOpacity(1);
        p.fillRect(rect(), QColor(255, 190, 120, 110));
    }
}

void DVQueryFilterComponent::moveEvent(QMoveEvent* event)
{
    // The shade depends on y() during a move, and moving a widget does not by itself repaint it.
    if (inProgress_)
        update();
    QWidget::moveEvent(event);
}

void DVQueryFilterComponent::changeEvent(QEvent* event)
{
    // paintEvent picks its colours by isActiveWindow(), so they are out of date once the window
    // gains or loses activation.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}
