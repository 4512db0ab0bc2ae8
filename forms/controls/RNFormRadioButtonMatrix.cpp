/*
 * Keeps a column of radio buttons in step with a list of option titles. Setting the options
 * rebuilds the rows, and both clicks and stored values end in selectRow(), which sets every row's
 * state. The buttons themselves hold the selection, so selectedRow() looks it up there, while the
 * titles used as values come from options_.
 */
#include "forms/controls/RNFormRadioButtonMatrix.h"

#include "platform/KTList.h"
#include "toolkit/controls/KTShownText.h"

#include <QRadioButton>
#include <QVBoxLayout>

RNFormRadioButtonMatrix::RNFormRadioButtonMatrix(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    // The stretch stays the layout's last item and pushes the rows to the top; setOptions()
    // inserts each row just before it.
    layout_->addStretch(1);
    setOptions({QStringLiteral("Radio"), QStringLiteral("Radio")});
    resize(120, 40);
}

void RNFormRadioButtonMatrix::setOptions(const QStringList& options)
{
    // The rows present stay, with their selection, when the list is empty; this also covers an
    // archive without options.
    if (options.isEmpty())
        return;
    for (QRadioButton* row : rows_)
        delete row;
    rows_.clear();
    options_ = options;
    for (const QString& option : options) {
        // A row measures and draws what of its title can show; the title is kept whole.
        auto* row = new QRadioButton(KTShownText::cut(option, KTShownText::kWidest), this);
        // The rows switch each other off here, so that no row may be on as well.
        row->setAutoExclusive(false);
        connect(row, &QRadioButton::clicked, this, [this, row] { rowClicked(row); });
        layout_->insertWidget(layout_->count() - 1, row);
        rows_.append(row);
    }
    updateGeometry();
    update();
}

QStringList RNFormRadioButtonMatrix::options() const
{
    return options_;
}

void RNFormRadioButtonMatrix::rowClicked(QRadioButton* row)
{
    // Without auto-exclusion a click on the row that is on switches it off, so selectRow() turns
    // it on again and the others off before the action is sent.
    selectRow(int(rows_.indexOf(row)));
    sendAction();
}

int RNFormRadioButtonMatrix::selectedRow() const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->isChecked())
            return i;
    return -1;
}

void RNFormRadioButtonMatrix::selectRow(int row)
{
    for (int i = 0; i < rows_.size(); ++i)
        rows_[i]->setChecked(i == row);
}

void RNFormRadioButtonMatrix::setObjectValue(const QVariant& value)
{
    const QString title = value.isValid() ? value.toString() : QString();
    int found = -1;
    // The loop runs on after a match, so among equal titles the last wins: with "A", "B", "A", the
    // value "A" selects row 2.
    for (int i = 0; i < rows_.size(); ++i)
        if (value.isValid() && options_.value(i) == title)
            found = i;
    selectRow(found);
}

QVariant RNFormRadioButtonMatrix::objectValue() const
{
    const int row = selectedRow();
    // The title comes from options_ and not from the button, whose text may have been cut.
    return row < 0 ? QString(QLatin1String("")) : options_.value(row);
}

void RNFormRadioButtonMatrix::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("options"), KTList::fromStrings(options()));
    coder.set(QStringLiteral("selectedRow"), selectedRow());
}

void RNFormRadioButtonMatrix::initWithCoder(const KTDict& coder)
{
    // The options come first, because setOptions() builds new rows with none on and would lose a
    // selection made earlier.
    setOptions(coder.stringList(QStringLiteral("options")));
    if (coder.contains(QStringLiteral("selectedRow")))
        selectRow(coder.intValue(QStringLiteral("selectedRow")));
}
