/*
 * Builds one editor for each attribute of the selected control and writes edits back to the
 * selection. selectionDidChange() looks up the control's definition and passes it to
 * setControlDef(), which replaces the editors through makeEditor() and reports the new height to
 * the inspector. User input goes to action(), which finds the property by the editor's position,
 * so editors_ and def_.properties must stay parallel. Fonts take a detour through a shared panel
 * and changeFont() before they reach action(). The editors draw themselves; paintEvent() draws the
 * labels beside them, or a message instead.
 */
#include "forms/inspector/FDOptionsForm.h"

#include "core/data/FDControlAccessors.h"
#include "forms/controls/FDFormControl.h"
#include "forms/controls/FDTokenField.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/FDFieldNumber.h"
#include "forms/inspector/FDOptionsView.h"
#include "platform/KTDict.h"
#include "toolkit/controls/RNAlphaColorWell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <charconv>
#include <cmath>

namespace {

// Key of the caption in a control's info(); selectionDidChange() reads it and labelFieldChanged()
// writes it, so both must use the same one.
const QString kLabelText = QStringLiteral("Label Text");

QFont smallFont()
{
    QFont f = QApplication::font();
    f.setPointSizeF(FDFormControl::fontSizeForControlSize(1));
    return f;
}

QString labelWithColon(const FDControlProperty& p) { return p.label + QLatin1Char(':'); }

// Numbers as text: doubles in the shortest form that reads back to the same double, floats in
// the shortest form that reads back to the same float.
QString doubleText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString floatText(float v)
{
    // to_chars() writes no terminating null, so the length comes from the end pointer it returns.
    // 0.1f gives 0.1, where the shortest text of the same value as a double is
    // 0.10000000149011612.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// A number typed into a field: the whole text when it is a number (exponents too), else its
// leading decimal; nothing when it does not begin with a number.
std::optional<double> typedNumber(const QString& text)
{
    bool ok = false;
    // The C locale keeps the point as decimal sign whatever the user's locale is, and 1e3 reads as
    // 1000. Texts such as inf and nan parse too, so a result that is not finite is passed over and
    // FDFieldNumber::read() decides.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v))
        return v;
    return FDFieldNumber::read(text);
}

QStringList listOf(const QVariant& v)
{
    if (v.canConvert<QStringList>())
        return v.toStringList();
    return {};
}

}  // namespace

FDOptionsForm::FDOptionsForm(QWidget* parent) : QWidget(parent), definitionsFile_(FDControlDefinition::resourcePath())
{
    setObjectName(QStringLiteral("FDOptionsForm"));
    setProperty("flipped", true);
    setFocusPolicy(Qt::NoFocus);
    resize(paneWidth, topMargin);
    labelField_ = new QLineEdit(this);
    labelField_->setObjectName(QStringLiteral("labelField"));
    labelField_->setGeometry(0, 0, 100, controlHeight);
    labelField_->setFont(smallFont());
    // textEdited comes from the user's typing, not from setText() or clear(), so filling the field
    // in selectionDidChange() does not write a caption back.
    connect(labelField_, &QLineEdit::textEdited, this, [this] { labelFieldChanged(); });
    setControlDef(FDControlDefinition::readDefinition());
}

FDOptionsForm* FDOptionsForm::attachedTo(FDCanvas* canvas)
{
    auto* form = new FDOptionsForm;
    form->setCanvas(canvas);
    if (canvas)
        canvas->setAttributesPane(form);
    return form;
}

// ---- Choosing the definition ----------------------------------------------------------------------

void FDOptionsForm::selectionDidChange(const QList<FDControl*>& selection)
{
    // Only a selection of exactly one control gets editors; none and several both clear the form
    // and differ just in the message.
    if (selection.size() != 1 || !selection.first()) {
        fdc_ = nullptr;
        labelField_->clear();
        setControlDef({});
        // This has to follow setControlDef({}), which sets noSel_ in any case: with three controls
        // selected the flag is turned off again here, and the message is Multiple Controls instead
        // of No Selection.
        setEmptyState(selection.isEmpty(), !selection.isEmpty());
        return;
    }
    fdc_ = selection.first();
    const KTDict info = fdc_->info();
    labelField_->setText(info.isNull() ? QString() : info.string(kLabelText));
    // Read again at every selection: a malformed or missing file leaves no definition.
    const FDControlDefinition::Table table = FDControlDefinition::readTable(definitionsFile_);
    const FDControlDefinition def = FDControlDefinition::definitionFor(fdc_->NSControl(), table);
    // Cleared first, because setControlDef() shows the label field only while this is false.
    mulDiffSel_ = false;
    setControlDef(def);
    // setControlDef() takes an empty definition for no selection. A control is selected here, so
    // the flag is taken back and message() gives No Attributes.
    if (def.isEmpty())
        setEmptyState(false, false);
}

void FDOptionsForm::setEmptyState(bool noSelection, bool multiple)
{
    noSel_ = noSelection;
    mulDiffSel_ = multiple;
    labelField_->setVisible(message().isEmpty());
    update();
}

QString FDOptionsForm::message() const
{
    if (def_.isEmpty() && noSel_)
        return tr("No Selection");
    if (mulDiffSel_)
        return tr("Multiple Controls");
    if (def_.isEmpty())
        return tr("No Attributes");
    return QString();
}

// ---- Building the rows ----------------------------------------------------------------------------

QFont FDOptionsForm::labelFont()
{
    QFont f = smallFont();
    f.setBold(true);
    return f;
}

// Rebuilds the rows: the old editors go, the label column is measured, then each property gets an
// editor in the definition's order. An empty definition leaves no editors and just the top margin
// as height.
void FDOptionsForm::setControlDef(const FDControlDefinition& definition)
{
    // An editor may be the very sender whose signal led here: it goes once the event is over.
    for (QWidget* editor : std::as_const(editors_)) {
        // deleteLater() leaves the widget alive until control is back in the event loop, so it is
        // hidden now and does not show among the new rows.
        editor->hide();
        editor->deleteLater();
    }
    editors_.clear();
    if (parentWidget())
        parentWidget()->repaint();

    if (definition.isEmpty()) {
        noSel_ = true;
        def_ = {};
        labelWidth_ = 0;
        labelField_->setVisible(false);
        tellInspector(topMargin);
        update();
        return;
    }

    noSel_ = false;
    def_ = definition;
    const QFontMetrics fm(labelFont());
    labelWidth_ = 0;
    for (const FDControlProperty& p : def_.properties)
        labelWidth_ = std::max(labelWidth_, fm.horizontalAdvance(labelWithColon(p)));
    const int x = leftMargin + labelWidth_ + labelPad;
    const int w = std::max(20, width() - x - rightMargin);
    labelField_->setGeometry(x, labelRowY, w, controlHeight);
    labelField_->setVisible(!mulDiffSel_);

    const QObject* control = fdc_ ? fdc_->NSControl() : nullptr;
    int bottom = topMargin;
    for (int i = 0; i < def_.properties.size(); ++i) {
        const FDControlProperty& p = def_.properties[i];
        const QObject* source = control;  // the control plays its own cell
        // The same formula as in paintEvent(), which draws this row's label; changing one alone
        // would part the labels from their editors.
        const int y = topMargin + i * (innerMargin + controlHeight);
        QWidget* editor = makeEditor(p, source, QRect(x, y, w, controlHeight));
        editor->show();
        editors_.append(editor);
        // Measured from the editor itself, since not all have the row's height: the pop-up is made
        // one point taller. bottom() is inclusive, hence the + 1.
        bottom = std::max(bottom, editor->geometry().bottom() + 1);
    }

    // Tab goes from the label field through the editors in order (and round, see
    // focusNextPrevChild).
    QWidget* previous = labelField_;
    for (QWidget* editor : std::as_const(editors_)) {
        setTabOrder(previous, editor);
        previous = editor;
    }
    tellInspector(bottom + bottomMargin);
    update();
}

// Fits the form to its rows and tells the inspector the height the whole pane needs. The inspector
// is looked for as the parent of the form's parent; when there is none, only the form is resized.
void FDOptionsForm::tellInspector(int contentHeight)
{
    contentHeight_ = contentHeight;
    QWidget* pane = parentWidget();
    auto* inspector = pane ? qobject_cast<FDOptionsView*>(pane->parentWidget()) : nullptr;
    // Worked out before resize(), while height() is still the old one: a pane of 130 around a form
    // of 100 has 30 of its own, so 160 of content asks for 190.
    const int paneHeight = pane ? pane->height() - height() + contentHeight : 0;
    resize(width(), contentHeight);
    if (inspector)
        inspector->setHeightOfAttributesAndCheckIfOpenTo(paneHeight);
}

// Fills the editor from source first and connects its signal afterwards, since a date picker, for
// one, also reports a date set by code and that would count as an edit. A type that matches no
// branch gets a text field. A kind added here needs its branch in action() too, or its edits write
// nothing.
QWidget* FDOptionsForm::makeEditor(const FDControlProperty& p, const QObject* source, const QRect& frame)
{
    using namespace FDControlAccessors;
    const QString& type = p.type;
    const QVariant value = source ? valueForKey(p.key, source) : QVariant();
    const QRect narrow(frame.x(), frame.y(), 32, controlHeight);

    if (type == QLatin1String("NSArray")) {
        auto* field = new FDTokenField(this);
        field->setGeometry(frame);
        field->setFont(smallFont());
        field->setText(listOf(value).join(QStringLiteral(", ")));
        connect(field, &QLineEdit::textEdited, this, [this, field] { action(field); });
        return field;
    }
    if (type == QLatin1String("NSDate")) {
        auto* picker = new QDateTimeEdit(this);
        picker->setGeometry(frame);
        picker->setFont(smallFont());
        picker->setCalendarPopup(true);
        const QDateTime when = value.toDateTime();
        if (when.isValid())
            picker->setDateTime(when);
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker] { action(picker); });
        return picker;
    }
    if (type == QLatin1String("NSColor")) {
        auto* well = new RNAlphaColorWell(this);
        well->setGeometry(narrow);
        well->setColor(Qt::red);
        if (value.canConvert<QColor>() && value.value<QColor>().isValid())
            well->setColor(value.value<QColor>());
        connect(well, &KTColorWell::colorChanged, this, [this, well] { action(well); });
        return well;
    }
    if (type == QLatin1String("BOOL")) {
        auto* box = new QCheckBox(this);
        box->setGeometry(narrow);
        box->setChecked(value.toBool());
        connect(box, &QCheckBox::clicked, this, [this, box] { action(box); });
        return box;
    }
    if (type == QLatin1String("NSFont")) {
        auto* button = new QPushButton(tr("Fonts..."), this);
        button->setFont(smallFont());
        // Wide enough for its title (the row's 32 points would cut it off here).
        const int bw = std::max(32, QFontMetrics(button->font()).horizontalAdvance(button->text()) + 16);
        button->setGeometry(frame.x(), frame.y(), bw, controlHeight);
        connect(button, &QPushButton::clicked, this, [this, button] { openFontPanel(button); });
        return button;
    }
    if (type == QLatin1String("enum")) {
        auto* popup = new QComboBox(this);
        popup->setGeometry(frame.x() - 1, frame.y(), frame.width(), controlHeight + 1);
        popup->setFont(smallFont());
        for (const auto& [title, tag] : p.enumOptions)
            popup->addItem(title, tag);
        const int current = source ? int(longForKey(p.key, source)) : 0;
        // The entry is found by its tag, not by its place in the list. A tag that no option
        // carries gives index -1, which leaves the pop-up with nothing selected; a property
        // without a getter is looked up with tag 0.
        popup->setCurrentIndex(popup->findData(hasGetter(source, p.key) ? current : 0));
        connect(popup, &QComboBox::activated, this, [this, popup] { action(popup); });
        return popup;
    }

    // Text fields: texts, whole numbers and numbers.
    auto* field = new QLineEdit(this);
    field->setGeometry(frame);
    field->setFont(smallFont());
    if (type == QLatin1String("int"))
        field->setText(QString::number(value.toLongLong()));
    else if (type == QLatin1String("double"))
        field->setText(doubleText(source ? floatForKey(p.key, source) : -23.0));
    else if (type == QLatin1String("float"))
        field->setText(floatText(float(source ? floatForKey(p.key, source) : -23.0)));
    else if (type == QLatin1String("NSNumber"))
        field->setText(value.isValid() ? doubleText(value.toDouble()) : QString());
    else
        field->setText(value.toString());
    connect(field, &QLineEdit::textEdited, this, [this, field] { action(field); });
    return field;
}

// ---- Applying edits -------------------------------------------------------------------------------

QList<FDControl*> FDOptionsForm::targets() const
{
    // With a canvas the edit goes to its selection at this moment; the remembered control serves
    // only a form without a canvas.
    if (canvas_)
        return canvas_->selection();
    return fdc_ ? QList<FDControl*>{fdc_.data()} : QList<FDControl*>{};
}

QObject* FDOptionsForm::targetOf(FDControl* placed, const FDControlProperty&) const
{
    // Our controls keep their attributes themselves: the control plays its own cell.
    return placed ? placed->NSControl() : nullptr;
}

// Finds the sender's property, converts the input to the property's kind, takes the undo snapshot
// and then writes to each target. Input that does not convert leaves value invalid, and setValue()
// is then not called.
void FDOptionsForm::action(QObject* sender)
{
    // An editor dropped by a rebuild is no longer in the list, so a late signal from it gives -1
    // and ends here.
    const int i = int(editors_.indexOf(qobject_cast<QWidget*>(sender)));
    if (i < 0 || i >= def_.properties.size())
        return;
    const FDControlProperty& p = def_.properties[i];
    const QString& type = p.type;

    // The value to write, typed as the attribute's kind; nothing for input that is no value of
    // that kind (a field that does not begin with a number writes nothing rather than 0).
    QVariant value;
    if (type == QLatin1String("NSString")) {
        value = qobject_cast<QLineEdit*>(sender)->text();
    } else if (type == QLatin1String("NSArray")) {
        value = qobject_cast<FDTokenField*>(sender)->objectValue().toStringList();
    } else if (type == QLatin1String("int")) {
        if (const auto n = FDFieldNumber::readInt(qobject_cast<QLineEdit*>(sender)->text()))
            value = *n;
    } else if (type == QLatin1String("double") || type == QLatin1String("NSNumber")) {
        if (const auto n = typedNumber(qobject_cast<QLineEdit*>(sender)->text()))
            value = *n;
    } else if (type == QLatin1String("float")) {
        if (const auto n = typedNumber(qobject_cast<QLineEdit*>(sender)->text()))
            value = float(*n);
    } else if (type == QLatin1String("NSDate")) {
        value = qobject_cast<QDateTimeEdit*>(sender)->dateTime();
    } else if (type == QLatin1String("NSColor")) {
        value = qobject_cast<KTColorWell*>(sender)->color();
    } else if (type == QLatin1String("BOOL")) {
        value = qobject_cast<QCheckBox*>(sender)->isChecked() ? 1 : 0;
    } else if (type == QLatin1String("enum")) {
        value = qobject_cast<QComboBox*>(sender)->currentData();
    } else if (type == QLatin1String("NSFont")) {
        // A font does not go into value, because the result depends on each target's own font and
        // is worked out in the loop below. Without a stored choice there is nothing to apply.
        if (!hasChosenFont_)
            return;
    }

    // One step per edit; the keystrokes in one field make one.
    const QList<FDControl*> placedTargets = targets();
    // The targets are fetched once, so the snapshot and the writes cover the same controls. The
    // snapshot must come before the first setValue(), or it would already hold the edited value.
    const std::optional<FDCanvas::State> before =
        canvas_ ? std::optional<FDCanvas::State>(canvas_->state(placedTargets, true)) : std::nullopt;
    for (FDControl* placed : placedTargets) {
        QObject* target = targetOf(placed, p);
        if (!target)
            continue;
        if (type == QLatin1String("NSFont")) {
            // The font panel's choice over the control's own font (what it does not set stays).
            QFont current = FDControlAccessors::valueForKey(p.key, target).value<QFont>();
            FDControlAccessors::setValue(chosenFont_.resolve(current), p.key, target);
        } else if (value.isValid()) {
            FDControlAccessors::setValue(value, p.key, target);
        }
        placed->setData(QByteArray());  // the kept archive no longer shows the control
        if (auto* w = qobject_cast<QWidget*>(target))
            w->update();
        placed->update();
    }
    // Typing, picking colours or fonts go on for a while in one editor: one step. Each click of
    // a check box or choice from a pop-up is a step of its own.
    const bool oneClick = qobject_cast<QCheckBox*>(sender) || qobject_cast<QComboBox*>(sender);
    if (canvas_ && before)
        canvas_->registerChange(*before, oneClick ? nullptr : sender);
}

void FDOptionsForm::labelFieldChanged()
{
    // selectionDidChange() sets fdc_ for a single selection only, so one caption is not written to
    // several controls from here.
    if (!fdc_)
        return;
    KTDict info = fdc_->info();
    if (info.isNull())
        return;
    const std::optional<FDCanvas::State> before =
        canvas_ ? std::optional<FDCanvas::State>(canvas_->state({fdc_.data()})) : std::nullopt;
    info.set(kLabelText, labelField_->text().isEmpty() ? QString() : labelField_->text());
    fdc_->refreshLabel();  // fits the caption and offers the text as the script name
    if (canvas_ && before)
        canvas_->registerChange(*before, labelField_);
}

// ---- Fonts ----------------------------------------------------------------------------------------

void FDOptionsForm::openFontPanel(QObject* sender)
{
    currentFontSender_ = sender;
    // One panel, made at first use, serves all the font buttons. It has no OK button, so a choice
    // in it is applied at once through changeFont().
    if (!fontPanel_) {
        fontPanel_ = new QFontDialog(this);
        fontPanel_->setOption(QFontDialog::NoButtons, true);
        fontPanel_->setOption(QFontDialog::DontUseNativeDialog, true);
        fontPanel_->setWindowFlag(Qt::Tool, true);
        fontPanel_->setWindowTitle(tr("Fonts"));
        connect(fontPanel_, &QFontDialog::currentFontChanged, this, [this](const QFont& f) { changeFont(f); });
    }
    const int i = int(editors_.indexOf(qobject_cast<QWidget*>(sender)));
    if (fdc_ && i >= 0) {
        const QObject* target = targetOf(fdc_, def_.properties[i]);
        const QVariant f = FDControlAccessors::valueForKey(def_.properties[i].key, target);
        if (f.canConvert<QFont>()) {
            // setCurrentFont() can emit currentFontChanged, which would write to the control; with
            // signals blocked, merely opening the panel is not an edit.
            const QSignalBlocker quiet(fontPanel_);
            fontPanel_->setCurrentFont(f.value<QFont>());
        }
    }
    fontPanel_->show();
    fontPanel_->raise();
}

void FDOptionsForm::changeFont(const QFont& chosen)
{
    // Both are stored before action() runs, as its font branch returns early without the flag and
    // then applies chosenFont_.
    chosenFont_ = chosen;
    hasChosenFont_ = true;
    action(currentFontSender_);
}

// ---- Keys and drawing -----------------------------------------------------------------------------

bool FDOptionsForm::focusNextPrevChild(bool next)
{
    // Keeps Tab inside the form: the visible label field and the visible editors that accept Tab
    // focus make a ring. With the focus outside it, Qt's own order decides.
    QList<QWidget*> ring;
    if (labelField_->isVisible())
        ring.append(labelField_);
    for (QWidget* editor : std::as_const(editors_))
        if (editor->isVisible() && editor->focusPolicy() & Qt::TabFocus)
            ring.append(editor);
    QWidget* focus = QApplication::focusWidget();
    const int at = int(ring.indexOf(focus));
    if (ring.isEmpty() || at < 0)
        return QWidget::focusNextPrevChild(next);
    const int n = int(ring.size());
    // Going back adds n - 1 instead of taking 1 off, so the index cannot turn negative: with 3
    // widgets, back from 0 gives (0 + 2) % 3 = 2, the last one.
    ring[(at + (next ? 1 : n - 1)) % n]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FDOptionsForm::drawDashedLine(QPainter& painter, const QRectF& rect, double dash, double gap)
{
    if (dash + gap <= 0)
        return;
    // Rounded up, so the last dash may end past the right edge: a width of 201 with dash 4 and gap
    // 4 gives 26 dashes, the last running from 200 to 204.
    const int count = int(std::ceil(rect.width() / (dash + gap)));
    const QBrush brush = painter.brush();
    for (int i = 0; i < count; ++i)
        painter.fillRect(QRectF(rect.x() + i * (dash + gap), rect.y(), dash, 1.0), brush);
}

void FDOptionsForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QString text = message();
    if (!text.isEmpty()) {
        QFont big = QApplication::font();
        big.setPointSizeF(18);
        p.setFont(big);
        p.setPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        const QFontMetrics fm(big);
        const int x = int(std::lround(width() / 2.0 - fm.horizontalAdvance(text) / 2.0));
        p.drawText(QRect(x, 11, fm.horizontalAdvance(text) + 2, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
        return;
    }
    const QFont font = labelFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    const int right = leftMargin + labelWidth_;
    auto drawLabel = [&](const QString& label, int y) {
        // Centred on the 19-point row, right-aligned to the label column.
        p.drawText(QRect(0, y, right, controlHeight), Qt::AlignRight | Qt::AlignVCenter, label);
    };
    drawLabel(tr("Label:"), labelRowY);
    // drawDashedLine() takes its colour from the brush, not from the pen set for the labels.
    p.setBrush(QColor::fromRgbF(0.62f, 0.62f, 0.62f));
    drawDashedLine(p, QRectF(-0.5, separatorY, width(), 1), 4, 4);
    for (int i = 0; i < def_.properties.size(); ++i)
        drawLabel(labelWithColon(def_.properties[i]), topMargin + i * (innerMargin + controlHeight));
}
