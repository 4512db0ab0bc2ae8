/*
 * Turns a database table into a form record. layout() reads the field names and types, picks a
 * control class and size by type, stacks the rows and settles x in a second pass, once the widest
 * label is known. formRecord() makes control entries from those placements and adds the archive of
 * a temporary widget set up by controlData(). generateForm() hands the record to the document,
 * refreshes the source list and marks the document changed; it stops early when a form of the
 * table's name exists.
 */
#include "forms/design/FDFormGenerator.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "forms/ControlInfo.h"
#include "forms/FormCanvasSettings.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDAttachmentWell.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDMovieViewWell.h"
#include "forms/controls/FDFormControl.h"
#include "forms/controls/FDPopUpButton.h"
#include "platform/KTEnvironment.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include "platform/KTList.h"

#include <QApplication>
#include <QHash>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLineEdit>
#include <memory>
#include <QtMath>
#include <algorithm>

namespace FDFormGenerator {

namespace {

constexpr qreal kStart = 20;
constexpr qreal kGap = 8;

}  // namespace

QFont labelFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

qreal labelWidth(const QString& text)
{
    // A borderless text field fitted to its text: the text and 2 points at either side.
    return qCeil(QFontMetricsF(labelFont()).horizontalAdvance(text)) + 4;
}

QString controlClassForType(const QString& type)
{
    static const QHash<QString, QString> classes = {
        {"Text", "NSTextField"},        {"Number", "NSTextField"},     {"File Path", "NSTextField"},
        {"List", "NSTokenField"},       {"Options", "NSPopUpButton"},  {"Date", "RNFormDatePicker"},
        {"Yes/No", "NSButton"},         {"Image", "RNNSImageView"},    {"Video", "RNMovieViewWell"},
        {"Audio", "RNMovieViewWell"},   {"Relationship", "NSButton"},  {"Attachment", "RNAttachmentWell"},
    };
    return classes.value(type);
}

// The six types with a size of their own are tested first; the remaining types that have a control
// class share 150 by 22. A type without a class gets a default QSizeF, which is invalid, so
// callers test the class before they use the size.
QSizeF controlSizeForType(const QString& type)
{
    if (type == QLatin1String("Yes/No"))
        return {18, 18};
    if (type == QLatin1String("Image"))
        return {72, 72};
    if (type == QLatin1String("Video"))
        return {140, 105};
    if (type == QLatin1String("Audio"))
        return {140, 15};
    if (type == QLatin1String("Relationship"))
        return {80, 24};
    if (type == QLatin1String("Attachment"))
        return {140, 120};
    if (!controlClassForType(type).isEmpty())
        return {150, 22};
    return {};
}

QString scriptBridgeName(const QString& field, const QStringList& taken)
{
    QString name;
    for (const QChar c : field) {
        // The limit to ASCII comes first because isLetterOrNumber() also accepts accented and
        // non-Latin letters, which become "_" here.
        const bool ascii = c.unicode() < 128;
        name += (ascii && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'))) ? c
                                                                                                    : QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("field");
    if (name.at(0).isDigit())
        name.prepend(QLatin1Char('_'));
    // Different fields can end in the same name: "a b" and "a-b" both become "a_b", and the second
    // is stored as "a_b_2".
    if (!taken.contains(name))
        return name;
    for (int n = 2;; ++n) {
        // The candidate is looked up too, so a field really named "a_b_2" that came earlier pushes
        // this one to "a_b_3". Chaining the two arg() calls works because name can hold no percent
        // sign after the loop above.
        const QString candidate = QStringLiteral("%1_%2").arg(name).arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

FDGeneratedLayout layout(const KTDatabase* database, const QString& table, const QSizeF& canvas,
                         const LabelMeasure& measure)
{
    FDGeneratedLayout result;
    result.canvasSize = canvas;
    // Without a database or a known table the result keeps the canvas size passed in, has no
    // controls and leaves tableFound false.
    if (!database || table.isEmpty() || !database->tablesList().contains(table))
        return result;
    result.tableFound = true;

    const QStringList names = database->allNamesForTable(table);
    const QStringList types = database->allTypesForTable(table);
    QStringList taken;
    qreal y = kStart;
    // The two lists are read in parallel by index, so the shorter one ends the loop.
    for (int i = 0; i < names.size() && i < types.size(); ++i) {
        FDGeneratedControl c;
        c.field = names[i];
        c.type = types[i];
        c.controlClass = controlClassForType(c.type);
        // Skipping here, before y moves and before a bridge name is taken, leaves no empty row and
        // uses up no name.
        if (c.controlClass.isEmpty())
            continue;  // the id field and unknown types get no control and no row
        const QSizeF size = controlSizeForType(c.type);
        c.labelText = c.field + QLatin1Char(':');
        c.labelWidth = measure(c.labelText);
        c.bridgeName = scriptBridgeName(c.field, taken);
        taken << c.bridgeName;
        if (c.type == QLatin1String("Options")) {
            const QVariant options = database->valueForKey(QStringLiteral("Options"), table, c.field);
            // The options may come as a KTList or as something QVariant can turn into a string
            // list; both end as plain strings.
            c.options = options.typeId() == qMetaTypeId<KTList>() ? options.value<KTList>().toStringList()
                                                                  : options.toStringList();
            const QString preset = database->valueForKey(QStringLiteral("Default"), table, c.field).toString();
            // A default that is not among the options is dropped for the first item; value(0)
            // gives an empty string when the list is empty.
            c.selectedOption = !preset.isEmpty() && c.options.contains(preset) ? preset : c.options.value(0);
        }
        // The label sits left of the control with 4 points between them and the placed control
        // keeps a margin of 4 around the control; x is settled once all labels are known.
        c.frame = QRectF(0, y, size.width(), size.height());
        // The extra 12 is a margin of 4, the 4 between label and control, and a margin of 4. A
        // first Text row has its control at y 20 to 42 and its placed frame at 16 to 46; the next
        // control starts at 50 and its placed frame at 46, so the placed frames touch without
        // overlapping.
        c.placedFrame = QRectF(0, y - 4, size.width() + 12 + c.labelWidth, size.height() + 8);
        result.controls << c;
        y += size.height() + kGap;
    }

    qreal widest = 0;
    for (const FDGeneratedControl& c : std::as_const(result.controls))
        widest = std::max(widest, c.labelWidth);
    qreal right = 0;
    for (FDGeneratedControl& c : result.controls) {
        // Shorter labels are pushed right so that they end where the widest one ends. With label
        // widths 40 and 70 the placed frames start at 50 and 20, and both controls start at 98: 50
        // + 40 + 8 and 20 + 70 + 8.
        c.placedFrame.moveLeft(kStart + widest - c.labelWidth);
        c.frame.moveLeft(c.placedFrame.left() + c.labelWidth + 8);
        right = std::max(right, c.placedFrame.right());
    }
    // The empty case is kept apart because last() must not be called on an empty list. A single
    // Text row, whose placed frame ends at 46, gives a height of 62.
    if (result.controls.isEmpty())
        result.canvasSize = QSizeF(canvas.width(), 30);
    else
        result.canvasSize = QSizeF(right + kStart, result.controls.last().placedFrame.bottom() + 16);
    return result;
}

namespace {

// The archive of the bare control for a generated field, set up as the table of field types
// says; empty when there is no form control of that class.
QByteArray controlData(const FDGeneratedControl& c)
{
    // Yes/No and Relationship share the stored class "NSButton"; the suffix asks the coder for the
    // switch kind and stays out of the entry's class name.
    const QString cls = c.type == QLatin1String("Yes/No") ? QStringLiteral("NSButton:switch") : c.controlClass;
    std::unique_ptr<QWidget> control(FDControlCoder::makeControl(cls));
    if (!control)
        return {};
    control->setGeometry(c.frame.toRect());
    if (auto* text = qobject_cast<QLineEdit*>(control.get()))
        text->setPlaceholderText(c.field);
    if (c.type == QLatin1String("Relationship"))
        if (auto* button = qobject_cast<QAbstractButton*>(control.get()))
            button->setText(QStringLiteral("Edit"));
    if (auto* movie = dynamic_cast<FDMovieViewWell*>(control.get())) {
        movie->setControllerVisible(true);
        if (c.type == QLatin1String("Video"))
            movie->setPreservesAspectRatio(true);
    }
    if (auto* attachment = dynamic_cast<FDAttachmentWell*>(control.get()))
        attachment->setInForm(true);
    if (auto* popUp = dynamic_cast<FDPopUpButton*>(control.get())) {
        popUp->clear();
        popUp->addItems(c.options);
        if (!c.selectedOption.isEmpty())
            popUp->selectItemWithTitle(c.selectedOption);
    }
    // The archive is taken last so that it holds the settings made above; the widget itself is
    // deleted on return.
    return FDControlCoder::archiveControl(control.get());
}

}  // namespace

KTDict formRecord(const KTDatabase* database, const QString& table)
{
    // The 400 by 400 size stays only when the table is not found. A table whose fields get no
    // control keeps the width and becomes 30 high, and otherwise both sides are computed from the
    // rows.
    const FDGeneratedLayout generated = layout(database, table, QSizeF(400, 400));
    FormDefinition form = FormDefinition::make();
    form.setName(table);
    form.setContentTable(table);
    form.setCanvas(FormCanvasSettings::makeNew(QRectF(QPointF(0, 0), generated.canvasSize)));
    QList<FormControlEntry> entries;
    for (const FDGeneratedControl& c : generated.controls) {
        ControlInfo info = ControlInfo::make();
        info.setText(ControlInfo::UUID, ControlInfo::makeUUID());
        info.setText(ControlInfo::LabelText, c.labelText);
        info.setText(ControlInfo::ControlActionType, ControlInfo::ActionTypeCall);
        info.setText(ControlInfo::ValuePath, c.field);
        info.setText(ControlInfo::ScriptBridgeName, c.bridgeName);
        FormControlEntry entry = FormControlEntry::make();
        entry.setClassName(c.controlClass);
        // The stored frame is that of the bare control; placedFrame, with label and margins,
        // serves the layout and is not written to the record.
        entry.setFrame(c.frame);
        entry.setSpringsStruts(FormControlEntry::NewControlSprings);
        entry.setInfo(info);
        const QByteArray data = controlData(c);
        // A control that could not be made or archived still gets its entry, with class, frame and
        // info but no control data.
        if (!data.isEmpty())
            entry.setControlData(data);
        entries << entry;
    }
    form.setControls(entries);
    form.setCreated(KTDatabase::currentUserFullName(), KTEnvironment::now());
    return form.record();
}

bool generateFormWithWindow(QWidget* window, const QString& table)
{
    KTDocumentServices* doc = KTDocumentServices::forWindow(window);
    // A window that belongs to no document falls back to the current document, so this fails for
    // want of a document only when there is no current one either.
    return generateForm(doc ? doc : KTDocumentServices::current(), table);
}

bool generateForm(KTDocumentServices* doc, const QString& table)
{
    if (!doc || table.isEmpty())
        return false;
    KTList forms = doc->forms();
    // Checked before the record is built, so a second call for the same table returns false and
    // adds nothing.
    if (!FormDefinition::named(forms, table).isNull())
        return false;
    // The document adds it, when the login may create forms (it says so otherwise).
    if (!doc->addObject(QStringLiteral("Forms"), formRecord(doc->database(), table)))
        return false;
    // A document may have no source list; the form is added and the document marked changed all
    // the same.
    if (KTNewSourceList* list = doc->sourceList()) {
        list->reloadData();
        list->setRootWithPattern(QStringLiteral("form*"), true);
    }
    doc->setChanged(true);
    return true;
}

}  // namespace FDFormGenerator
