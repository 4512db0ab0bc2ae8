/*
 * Turns a combo box into a form control whose value is a title. Setters that take a title end in
 * selectItemWithTitle(), while setObjectValue() takes an index; the archive stores the titles and
 * the selected title, not the index. Painting replaces the combo box's own, to shorten a long
 * title first.
 */
#include "forms/controls/FDPopUpButton.h"

#include "platform/KTList.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

FDPopUpButton::FDPopUpButton(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new KTShownTextDelegate(this));
    // Its size is the form's; measuring every title for a size of its own is not wanted.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from the user's choice and not from setCurrentIndex(), so showing a record's
    // value sends no action.
    connect(this, &QComboBox::activated, this, [this] { sendAction(); });
    resize(150, 26);
}

void FDPopUpButton::dv_setObjectValue(const QVariant& value)
{
    selectItemWithTitle(value.isValid() ? value.toString() : QString());
}

QVariant FDPopUpButton::dv_objectValue() const
{
    if (currentIndex() < 0)
        return QVariant();
    return itemText(currentIndex());
}

void FDPopUpButton::setObjectValue(const QVariant& value)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    // No value, text that is no number, or an index outside the list clears the selection: with 3
    // items, 2 selects the last and 3 selects none.
    setCurrentIndex(ok && index >= 0 && index < count() ? index : -1);
}

QVariant FDPopUpButton::objectValue() const { return currentIndex(); }

QStringList FDPopUpButton::itemTitles() const
{
    QStringList titles;
    for (int i = 0; i < count(); ++i)
        titles.append(itemText(i));
    return titles;
}

void FDPopUpButton::setItemTitles(const QStringList& titles)
{
    // The title is taken before clear() loses it, and selected again by text since its index may
    // have moved. If it is gone, the combo box stays on the first item, which it selects by itself
    // when filled.
    const QString selected = titleOfSelectedItem();
    clear();
    addItems(titles);
    if (!selected.isEmpty() && titles.contains(selected))
        selectItemWithTitle(selected);
}

void FDPopUpButton::selectItemWithTitle(const QString& title)
{
    setCurrentIndex(findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString FDPopUpButton::titleOfSelectedItem() const
{
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

void FDPopUpButton::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("items"), KTList::fromStrings(itemTitles()));
    if (currentIndex() >= 0)
        coder.set(QStringLiteral("selectedTitle"), titleOfSelectedItem());
}

void FDPopUpButton::initWithCoder(const KTDict& coder)
{
    clear();
    addItems(coder.stringList(QStringLiteral("items")));
    if (coder.contains(QStringLiteral("selectedTitle")))
        selectItemWithTitle(coder.string(QStringLiteral("selectedTitle")));
}

void FDPopUpButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The cut is made in the style option, so the stored item keeps its full title.
    option.currentText = KTShownText::cutToFrame(option.currentText, this);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
