/*
 * Turns form controls into keyed archives and back by way of FDArchivedControl, a class name with
 * a dictionary of attributes. Writing gathers the attributes from the live widget and hands them
 * to the archiver, which calls encodeControl; reading goes through decodeControl, which checks
 * each attribute before a widget is built and filled. The makers table settles which classes exist
 * and the field tables which attributes pass, in both directions. The handlers must be registered
 * before the archiver is used, which archiveControl and unarchiveControl do themselves.
 */
#include "forms/controls/FDControlCoder.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/FDSerializationServices.h"
#include "forms/FormControlEntry.h"
#include "forms/controls/FDAttachmentWell.h"
#include "forms/controls/FDButton.h"
#include "forms/controls/FDFormControl.h"
#include "forms/controls/FDImageView.h"
#include "forms/controls/FDMovieViewWell.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/controls/FDSlider.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/FDTokenField.h"
#include "forms/controls/RNFormDatePicker.h"
#include "forms/controls/RNFormPopUpButton.h"
#include "forms/controls/RNFormProgressIndicator.h"
#include "forms/controls/RNFormRadioButtonMatrix.h"
#include "forms/controls/RNFormSegmentedControl.h"
#include "forms/controls/RNFormTextViewScrollView.h"
#include "platform/KTAttributedString.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTList.h"

#include <QDebug>
#include <QWidget>

#include <cmath>
#include <functional>
#include <mutex>

namespace {

// Selects the check in readField and the encoding in encodeControl. Two kinds are wider than their
// names: RichText also takes plain text, and Color also takes a short text.
enum class Kind { Text, RichText, Bool, Number, TextList, Color, Bytes, List, Dict };

// Every attribute a control archive may carry, with its kind. Nothing else is read.
const QList<std::pair<QString, Kind>>& knownFields()
{
    // Writing walks this list too: an attribute that a control's encodeWithCoder sets but that is
    // missing here is dropped without a message. A new attribute therefore needs its entry here as
    // well as its code in the control.
    static const QList<std::pair<QString, Kind>> fields = {
        {QStringLiteral("frame"), Kind::Text},
        {QStringLiteral("enabled"), Kind::Bool},
        {QStringLiteral("toolTip"), Kind::Text},
        {QStringLiteral("fontFamily"), Kind::Text},
        {QStringLiteral("fontSize"), Kind::Number},
        {QStringLiteral("controlSize"), Kind::Number},
        {QStringLiteral("stringValue"), Kind::Text},
        {QStringLiteral("placeholder"), Kind::Text},
        {QStringLiteral("editable"), Kind::Bool},
        {QStringLiteral("bordered"), Kind::Bool},
        {QStringLiteral("alignment"), Kind::Number},
        {QStringLiteral("textColor"), Kind::Text},
        {QStringLiteral("title"), Kind::Text},
        {QStringLiteral("buttonType"), Kind::Text},
        {QStringLiteral("state"), Kind::Number},
        {QStringLiteral("items"), Kind::TextList},
        {QStringLiteral("selectedTitle"), Kind::Text},
        {QStringLiteral("minValue"), Kind::Number},
        {QStringLiteral("maxValue"), Kind::Number},
        {QStringLiteral("doubleValue"), Kind::Number},
        {QStringLiteral("elementFlags"), Kind::Number},
        {QStringLiteral("options"), Kind::TextList},
        {QStringLiteral("selectedRow"), Kind::Number},
        {QStringLiteral("labels"), Kind::TextList},
        {QStringLiteral("selectedSegment"), Kind::Number},
        {QStringLiteral("indeterminate"), Kind::Bool},
        {QStringLiteral("inForm"), Kind::Bool},
        {QStringLiteral("controllerVisible"), Kind::Bool},
        {QStringLiteral("preservesAspectRatio"), Kind::Bool},
    };
    return fields;
}

// The shape's own attributes, read only from a shape's archive. Their values are checked
// further by the shape itself (colours, gradient stops, the picture's size).
const QList<std::pair<QString, Kind>>& shapeFields()
{
    static const QList<std::pair<QString, Kind>> fields = {
        {QStringLiteral("Shape Type"), Kind::Number},
        {QStringLiteral("Stroke Color"), Kind::Color},
        {QStringLiteral("Stroke Width"), Kind::Number},
        {QStringLiteral("Fill Color"), Kind::Color},
        {QStringLiteral("Fill Gradient"), Kind::List},
        {QStringLiteral("Fill Gradient Angle"), Kind::Number},
        {QStringLiteral("Background Image"), Kind::Bytes},
        {QStringLiteral("Title"), Kind::RichText},
        {QStringLiteral("Shadow"), Kind::Dict},
    };
    return fields;
}

const QString kShapeClass = QStringLiteral("FDShapeControl");

QList<std::pair<QString, Kind>> fieldsFor(const QString& className)
{
    if (className == kShapeClass)
        return knownFields() + shapeFields();
    return knownFields();
}

using Maker = std::function<QWidget*(const KTDict& fields, QWidget* parent)>;

// The fields are ignored here because controlFromArchived applies them afterwards through
// initWithCoder.
template <typename T>
Maker maker()
{
    return [](const KTDict&, QWidget* parent) -> QWidget* { return new T(parent); };
}

// Lookup, knownClasses and the registration of decoders all walk this one list, so a new control
// class is added here and nowhere else in this code. Its type must also be an FDFormControl, since
// controlFromArchived uses that interface without testing for it.
const QList<std::pair<QString, Maker>>& makers()
{
    static const QList<std::pair<QString, Maker>> list = {
        {QStringLiteral("NSTextField"), maker<FDTextField>()},
        {QStringLiteral("NSTokenField"), maker<FDTokenField>()},
        {QStringLiteral("NSButton"),
         [](const KTDict& fields, QWidget* parent) -> QWidget* {
             // Two widgets share this archived name, so the type has to be known before the widget
             // is made. Any other type, or none, gives the push button, which is also what
             // makeControl gets with its empty dictionary.
             if (fields.string(QStringLiteral("buttonType")) == QLatin1String("switch"))
                 return new FDSwitchButton(parent);
             return new FDButton(parent);
         }},
        {QStringLiteral("NSPopUpButton"), maker<FDPopUpButton>()},
        {QStringLiteral("RNFormPopUpButton"), maker<RNFormPopUpButton>()},
        {QStringLiteral("NSSlider"), maker<FDSlider>()},
        {QStringLiteral("FDShapeControl"), maker<FDShapeControl>()},
        {QStringLiteral("RNFormDatePicker"), maker<RNFormDatePicker>()},
        {QStringLiteral("RNFormTextViewScrollView"), maker<RNFormTextViewScrollView>()},
        {QStringLiteral("RNFormRadioButtonMatrix"), maker<RNFormRadioButtonMatrix>()},
        {QStringLiteral("RNFormSegmentedControl"), maker<RNFormSegmentedControl>()},
        {QStringLiteral("RNFormProgressIndicator"), maker<RNFormProgressIndicator>()},
        {QStringLiteral("RNNSImageView"), maker<FDImageView>()},
        {QStringLiteral("RNMovieViewWell"), maker<FDMovieViewWell>()},
        {QStringLiteral("RNAttachmentWell"), maker<FDAttachmentWell>()},
    };
    return list;
}

// The pointer leads into the static list of makers, so it stays valid and the caller must not
// delete it. Null means the class is unknown.
const Maker* makerFor(const QString& className)
{
    for (const auto& [name, make] : makers())
        if (name == className)
            return &make;
    return nullptr;
}

// Runs from the class itself up to the root, the order in which a keyed archive lists a class and
// its ancestors.
QStringList classChain(const QString& className)
{
    if (className == kShapeClass)  // a view, not a control
        return {className, QStringLiteral("NSView"), QStringLiteral("NSResponder"), QStringLiteral("NSObject")};
    return {className, QStringLiteral("NSControl"), QStringLiteral("NSView"), QStringLiteral("NSResponder"),
            QStringLiteral("NSObject")};
}

// Reads one attribute: its value when it has the expected kind and fits the bounds, nothing
// when it is absent or of another kind; *tooBig when it is beyond the bounds.
QVariant readField(KTKeyedDecoder& d, const QString& key, Kind kind, bool* tooBig)
{
    if (!d.contains(key))
        return QVariant();
    // Formatted text that cannot be read leaves the control without it, not without a control.
    const QVariant v = kind == Kind::RichText ? d.decodeObjectIfReadable(key) : d.decodeObject(key);
    switch (kind) {
    case Kind::Text:
        if (v.typeId() != QMetaType::QString)
            return QVariant();
        // The value is still returned, but decodeControl looks at the flag first and discards it.
        if (v.toString().size() > FDControlCoder::MaxTextLength)
            *tooBig = true;
        return v;
    case Kind::RichText:
        if (v.typeId() == QMetaType::QString) {
            if (v.toString().size() > FDControlCoder::MaxTextLength)
                *tooBig = true;
            return v;
        }
        if (v.userType() != qMetaTypeId<KTAttributedString>())
            return QVariant();
        if (v.value<KTAttributedString>().string().size() > FDControlCoder::MaxTextLength)
            *tooBig = true;
        return v;
    case Kind::Bool:
        if (v.typeId() == QMetaType::Bool)
            return v;
        // A number counts as a truth value, so 1 gives true and 0 false. Text is shut out by name
        // because QVariant would offer to convert it as well.
        if (v.canConvert<double>() && v.typeId() != QMetaType::QString)
            return v.toDouble() != 0.0;
        return QVariant();
    case Kind::Number: {
        // QVariant would turn the text "12" into a number, so text is refused before the
        // conversion is asked about.
        if (v.typeId() == QMetaType::QString || !v.canConvert<double>())
            return QVariant();
        const double n = v.toDouble();
        if (!std::isfinite(n))
            return QVariant();
        // An excessive number is pulled in rather than refused: 5e12 becomes 1e9, which still fits
        // an int when a control reads it as one. NaN and the infinities are gone by now, and clamp
        // would not have caught a NaN.
        return std::clamp(n, -1e9, 1e9);
    }
    case Kind::TextList: {
        if (v.typeId() != qMetaTypeId<KTList>())
            return QVariant();
        const KTList list = v.value<KTList>();
        // Counted before the walk, so an enormous list is turned down without looking at its
        // items.
        if (list.count() > FDControlCoder::MaxListItems) {
            *tooBig = true;
            return QVariant();
        }
        KTList texts = KTList::make();
        for (const QVariant& item : list) {
            // One unfit item rejects the list, but with two outcomes: an over-long text sets the
            // flag and so fails the whole control, while an item that is no text merely leaves
            // this attribute out.
            if (item.typeId() != QMetaType::QString || item.toString().size() > FDControlCoder::MaxTextLength) {
                *tooBig = item.typeId() == QMetaType::QString;
                return QVariant();
            }
            texts.append(item);
        }
        return QVariant(texts);
    }
    case Kind::Color:
        if (v.typeId() == QMetaType::QColor)
            return v;
        // Longer text is treated as the wrong kind, not as too big, so the shape loses this colour
        // but is still read.
        if (v.typeId() == QMetaType::QString && v.toString().size() <= 64)
            return v;
        return QVariant();
    case Kind::Bytes:
        if (v.typeId() != QMetaType::QByteArray)
            return QVariant();
        if (v.toByteArray().size() > FDShapeControl::kMaxImageBytes)
            *tooBig = true;
        return v;
    case Kind::List:
        if (v.typeId() != qMetaTypeId<KTList>())
            return QVariant();
        if (v.value<KTList>().count() > FDShapeControl::kMaxGradientStops)
            *tooBig = true;
        return v;
    case Kind::Dict:
        if (v.typeId() != qMetaTypeId<KTDict>())
            return QVariant();
        if (v.value<KTDict>().count() > FDShapeControl::kMaxShadowKeys)
            *tooBig = true;
        return v;
    }
    return QVariant();
}

// Serves every registered class name, which is why the name is asked of the decoder and then
// decides whether the shape's attributes are read too.
QVariant decodeControl(KTKeyedDecoder& d)
{
    FDArchivedControl archived;
    archived.className = d.className();
    archived.fields = KTDict::make();
    bool tooBig = false;
    for (const auto& [key, kind] : fieldsFor(archived.className)) {
        const QVariant v = readField(d, key, kind, &tooBig);
        if (tooBig) {
            // Exceeding a bound fails the whole archive, whereas a missing attribute or one of the
            // wrong kind is skipped below and the control keeps its default for it.
            d.fail(QStringLiteral("the attribute %1 is too large").arg(key));
            return QVariant();
        }
        if (v.isValid())
            archived.fields.set(key, v);
    }
    return QVariant::fromValue(archived);
}

void encodeControl(const QVariant& value, KTKeyedEncoder& e)
{
    const FDArchivedControl archived = value.value<FDArchivedControl>();
    // A class without a maker could not be read back, so it is not written either. This also
    // catches the empty class name that archivedControl returns for a widget that is no form
    // control.
    if (!makerFor(archived.className)) {
        e.fail(QStringLiteral("%1 is not a form control").arg(archived.className));
        return;
    }
    e.setClassName(archived.className, classChain(archived.className));
    for (const auto& [key, kind] : fieldsFor(archived.className)) {
        const QVariant v = archived.fields.value(key);
        if (!v.isValid())
            continue;
        // Numbers go out as doubles even when the control stored an int, as with "controlSize";
        // readField hands doubles back, and the reader takes the int from them.
        switch (kind) {
        case Kind::Bool: e.encodeBool(key, KTVariantIsTrue(v)); break;
        case Kind::Number: e.encodeDouble(key, v.toDouble()); break;
        default: e.encodeObject(key, v); break;
        }
    }
}

}  // namespace

void FDControlCoder::registerArchiving()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // All controls travel as the one value type FDArchivedControl, so it is registered under a
        // common base name; encodeControl then sets the real class of each control.
        KTKeyedArchive::registerClass(qMetaTypeId<FDArchivedControl>(), QStringLiteral("NSControl"),
                                      classChain(QStringLiteral("NSControl")), encodeControl, decodeControl);
        for (const auto& [name, make] : makers())
            KTKeyedArchive::registerDecoder(name, decodeControl);
    });
}

QStringList FDControlCoder::knownClasses()
{
    QStringList names;
    for (const auto& [name, make] : makers())
        names.append(name);
    return names;
}

bool FDControlCoder::isKnownClass(const QString& className) { return makerFor(className) != nullptr; }

QWidget* FDControlCoder::makeControl(const QString& className, QWidget* parent)
{
    // This name is no archived class and has no entry in makers, so it must be caught before the
    // lookup; isKnownClass answers false for it.
    if (className == QLatin1String("NSButton:switch"))
        return new FDSwitchButton(parent);
    const Maker* make = makerFor(className);
    return make ? (*make)(KTDict::make(), parent) : nullptr;
}

FDArchivedControl FDControlCoder::archivedControl(const QWidget* control)
{
    FDArchivedControl archived;
    const FDFormControl* fc = FDFormControl::of(control);
    if (!fc)
        return archived;
    archived.className = fc->archivedClassName();
    archived.fields = KTDict::make();
    // The control writes its own attributes first; the shared ones follow and win where both use
    // the same key.
    fc->encodeWithCoder(archived.fields);
    KTDict& f = archived.fields;
    f.set(QStringLiteral("frame"), FDSerializationServices::serializeRect(QRectF(control->geometry())));
    f.set(QStringLiteral("enabled"), control->isEnabled());
    if (!control->toolTip().isEmpty())
        f.set(QStringLiteral("toolTip"), control->toolTip());
    // Only a font set on the widget itself is stored. A control that merely inherits its font gets
    // no font keys, and so takes up the surrounding font wherever it is read.
    if (control->testAttribute(Qt::WA_SetFont)) {
        f.set(QStringLiteral("fontFamily"), control->font().family());
        f.set(QStringLiteral("fontSize"), control->font().pointSizeF());
    }
    f.set(QStringLiteral("controlSize"), fc->controlSize());
    return archived;
}

// The new widget belongs to the parent, or to the caller when there is none. The control's own
// attributes are applied first and the shared ones after them, with the font last so that a stored
// font overrides whatever came before.
QWidget* FDControlCoder::controlFromArchived(const FDArchivedControl& archived, QWidget* parent)
{
    const Maker* make = makerFor(archived.className);
    if (!make)
        return nullptr;
    const KTDict& f = archived.fields;
    QWidget* control = (*make)(f, parent);
    FDFormControl* fc = FDFormControl::of(control);
    fc->initWithCoder(f);
    // The stored rectangle is outside input, so it passes through boundedFrame before it reaches
    // the widget. Without the key the control keeps the size its constructor gave it.
    if (f.contains(QStringLiteral("frame"))) {
        const QRectF r = FormControlEntry::boundedFrame(
            FDSerializationServices::unserializeRect(f.string(QStringLiteral("frame"))));
        control->setGeometry(r.toRect());
    }
    if (f.contains(QStringLiteral("enabled")))
        control->setEnabled(f.boolValue(QStringLiteral("enabled")));
    if (f.contains(QStringLiteral("toolTip")))
        control->setToolTip(f.string(QStringLiteral("toolTip")));
    if (f.contains(QStringLiteral("controlSize")))
        fc->setControlSize(f.intValue(QStringLiteral("controlSize")));
    if (f.contains(QStringLiteral("fontSize")) || f.contains(QStringLiteral("fontFamily"))) {
        QFont font = control->font();
        if (!f.string(QStringLiteral("fontFamily")).isEmpty())
            font.setFamily(f.string(QStringLiteral("fontFamily")));
        const double size = f.doubleValue(QStringLiteral("fontSize"));
        // A size out of range, such as 0 or 600, leaves the current size in place, while a stored
        // family still takes effect.
        if (size >= 1 && size <= 512)
            font.setPointSizeF(size);
        control->setFont(font);
    }
    return control;
}

QByteArray FDControlCoder::archiveControl(const QWidget* control)
{
    if (!FDFormControl::of(control))
        return QByteArray();
    registerArchiving();
    return FDControlArchiver::archiveControl(QVariant::fromValue(archivedControl(control)));
}

QWidget* FDControlCoder::unarchiveControl(const QByteArray& data, QWidget* parent)
{
    if (data.isEmpty())
        return nullptr;
    // Tested before any decoding, so an oversized archive costs no more than this comparison.
    if (data.size() > MaxArchiveBytes) {
        qWarning().noquote() << "FDControlCoder: a control archive of" << data.size() << "bytes is refused";
        return nullptr;
    }
    registerArchiving();
    const QVariant object = FDControlArchiver::unarchiveControl(data);
    if (object.typeId() != qMetaTypeId<FDArchivedControl>()) {
        // An invalid value means that the archiver delivered no object; the warning is for an
        // archive that was read but held something else.
        if (object.isValid())
            qWarning().noquote() << "FDControlCoder: the archive holds no form control";
        return nullptr;
    }
    return controlFromArchived(object.value<FDArchivedControl>(), parent);
}
