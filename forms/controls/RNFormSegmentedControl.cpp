/*
 * Presents a list of labels as segments and translates between the selected segment and the
 * control's value. setLabels() works out whether the labels all read as numbers, and
 * setObjectValue() and objectValue() use that result to decide between matching by label and by
 * position. The kind of the last value given and the field's wish for numbers also affect what is
 * returned. Selections go through selectSegment(), which keeps selected_ and the drawn segments in
 * agreement.
 */
#include "forms/controls/RNFormSegmentedControl.h"

#include "platform/KTList.h"
#include "toolkit/controls/KTShownText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

RNFormSegmentedControl::RNFormSegmentedControl(QWidget* parent) : KTSegmentedControl(0, parent)
{
    setLabels({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    connect(this, &KTSegmentedControl::clicked, this, [this] { segmentClicked(); });
    resize(180, 24);
}

void RNFormSegmentedControl::segmentClicked()
{
    // Takes the segment clicked from the base class into selected_, so that the action's receiver
    // reads the new value.
    selectSegment(selectedSegment());
    sendAction();
}

namespace {
// A label as a person wrote a number: a plain number of C or of the person's locale.
std::optional<double> numberOfLabel(const QString& label)
{
    // The C form is tried first, so "1.5" reads as 1.5 in any locale; "2,5" fails there and is
    // read by a locale with a decimal comma.
    bool ok = false;
    double n = QLocale::c().toDouble(label.trimmed(), &ok);
    if (!ok)
        n = QLocale().toDouble(label.trimmed(), &ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}
}  // namespace

void RNFormSegmentedControl::setLabels(const QStringList& labels)
{
    const QStringList list = labels.isEmpty() ? QStringList{QString(QLatin1String(""))} : labels;
    labels_ = list;
    // A single label that is no number turns this off for the whole control: "10", "20", "High"
    // are chosen by position.
    numberLabels_ = std::all_of(list.begin(), list.end(), [](const QString& label) { return numberOfLabel(label).has_value(); });
    setSegmentCount(int(list.size()));
    // A segment measures and draws what of its label can show; the label is kept whole.
    for (int i = 0; i < list.size(); ++i)
        setLabel(KTShownText::cut(list[i], KTShownText::kWidest), i);
    // The selected position survives a change of labels if it still exists: with segment 2
    // selected, two new labels leave none selected.
    selectSegment(selected_ < segmentCount() ? selected_ : -1);
}

QStringList RNFormSegmentedControl::choiceTitles() const
{
    return takesNumbers_ && !numberLabels_ ? QStringList() : labels();
}

QStringList RNFormSegmentedControl::labels() const
{
    QStringList out;
    for (int i = 0; i < segmentCount(); ++i)
        out.append(labels_.value(i).isNull() ? QString(QLatin1String("")) : labels_.value(i));
    return out;
}

void RNFormSegmentedControl::selectSegment(int segment)
{
    selected_ = segment >= 0 && segment < segmentCount() ? segment : -1;
    for (int i = 0; i < segmentCount(); ++i)
        setSelected(i == selected_, i);
    update();
}

void RNFormSegmentedControl::setObjectValue(const QVariant& value)
{
    const int type = value.typeId();
    const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double
                         || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float
                         || type == QMetaType::Bool;
    // Remembered for objectValue(), which answers a number with an index when the labels are not
    // numbers.
    number_ = numeric;
    if (numeric && !numberLabels_) {
        // By position: the segment of that index.
        const double index = value.toDouble();
        // Only a whole number within the segments counts: 1.0 selects segment 1, while 1.5, -1 or
        // a number past the end selects none.
        selectSegment(index >= 0 && index < segmentCount() && index == std::floor(index) ? int(index) : -1);
        return;
    }
    const QString text = value.isValid() && !numeric ? value.toString() : QString();
    for (int i = 0; value.isValid() && i < segmentCount(); ++i) {
        const QString label = labels_.value(i);
        // Numbers are compared by what the label reads as, so 10 fits "10.0"; a text must equal
        // the label exactly.
        const bool fits = numeric ? numberOfLabel(label) == std::optional<double>(value.toDouble()) : label == text;
        if (fits) {
            selectSegment(i);
            return;
        }
    }
    selectSegment(-1);
}

QVariant RNFormSegmentedControl::objectValue() const
{
    if (selected_ < 0)
        return QVariant();
    // With "Low" and "High", a last value of 1 reads back as 1; the text "High" reads back as
    // "High" unless the field takes numbers.
    if (!numberLabels_ && (number_ || takesNumbers_))
        return selected_;
    return labels().value(selected_);
}

void RNFormSegmentedControl::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("labels"), KTList::fromStrings(labels()));
    coder.set(QStringLiteral("selectedSegment"), selected_);
}

void RNFormSegmentedControl::initWithCoder(const KTDict& coder)
{
    // Labels come before the selection, since selectSegment() checks the index against the number
    // of segments.
    if (coder.contains(QStringLiteral("labels")))
        setLabels(coder.stringList(QStringLiteral("labels")));
    if (coder.contains(QStringLiteral("selectedSegment")))
        selectSegment(coder.intValue(QStringLiteral("selectedSegment")));
}
