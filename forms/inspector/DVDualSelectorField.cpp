/*
 * Keeps a pop-up and a line edit in one row and shows one of them at a time; onText_ decides which
 * one stringValue() reads and setStringValue() writes. A choice or a finished entry by the user
 * emits dualSelector, and the owner then asks for the value. Setting the value from code or
 * switching the mode emits nothing.
 */
#include "forms/inspector/DVDualSelectorField.h"

#include "platform/KTEditsUnderWay.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int kNoneTag = -5;
}

DVDualSelectorField::DVDualSelectorField(QWidget* parent)
    : QWidget(parent)
    , popUp_(new QComboBox(this))
    , text_(new QLineEdit(this))
    , switcher_(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(popUp_, 1);
    row->addWidget(text_, 1);
    row->addWidget(switcher_);
    text_->hide();
    switcher_->setText(QStringLiteral("⇄"));
    switcher_->setToolTip(tr("Type a path or choose a field"));
    setNames({});
    connect(popUp_, &QComboBox::activated, this, [this] { emit dualSelector(this); });
    connect(text_, &QLineEdit::returnPressed, this, [this] {
        text_->setModified(false);  // entered: no longer under way
        emit dualSelector(this);
    });
    // A path typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(text_, [this] {
        emit dualSelector(this);
        return QString();
    });
    connect(switcher_, &QToolButton::clicked, this, &DVDualSelectorField::switcherButtonAction);
}

void DVDualSelectorField::setNames(const QStringList& names)
{
    // Clearing drops the current choice, and the first item added becomes current, so the pop-up
    // stands on "None" afterwards and the owner has to set the value again. The typed text is
    // untouched.
    popUp_->clear();
    popUp_->addItem(QStringLiteral("None"), kNoneTag);
    popUp_->insertSeparator(1);
    for (const QString& n : names)
        popUp_->addItem(n, 0);
}

// With the names "City" and "Zip" the indexes are 2 and 3. Of equal names the first is found.
int DVDualSelectorField::indexOfName(const QString& name) const
{
    // The names follow "None" and the separator; "None" itself is never a name's item.
    for (int i = 2; i < popUp_->count(); ++i)
        if (popUp_->itemText(i) == name)
            return i;
    return -1;
}

QString DVDualSelectorField::stringValue() const
{
    if (onText_)
        return text_->text();
    // "None" is recognized by its tag, not its title, since an offered name may read the same.
    if (popUp_->currentIndex() < 0 || popUp_->currentData().toInt() == kNoneTag)
        return QString();
    return popUp_->currentText();
}

void DVDualSelectorField::setStringValue(const QString& value)
{
    if (onText_) {
        text_->setText(value);
        return;
    }
    if (value.isNull()) {
        popUp_->setCurrentIndex(0);
        return;
    }
    const int index = indexOfName(value);
    if (index >= 0)
        popUp_->setCurrentIndex(index);
}

void DVDualSelectorField::switcherButtonAction()
{
    if (!onText_) {
        // Read before onText_ changes, because stringValue() follows the mode. On "None" it is
        // empty, and the text field keeps what it held.
        const QString title = stringValue();
        onText_ = true;
        popUp_->hide();
        text_->show();
        if (!title.isEmpty())
            text_->setText(title);
        text_->setFocus();
    } else {
        const QString typed = text_->text();
        onText_ = false;
        text_->hide();
        popUp_->show();
        if (!typed.isEmpty()) {
            // The pop-up offers single names, so only the first part of a path is looked up:
            // "Customer.City" selects "Customer". If that is not offered, the earlier choice
            // stays.
            const int index = indexOfName(typed.section(QLatin1Char('.'), 0, 0));
            if (index >= 0)
                popUp_->setCurrentIndex(index);
        }
    }
}

void DVDualSelectorField::setFieldEnabled(bool enabled)
{
    popUp_->setEnabled(enabled);
    text_->setEnabled(enabled);
    switcher_->setEnabled(enabled);
    setEnabled(enabled);
}
