#pragma once
// The form's pop-up button (archived as "NSPopUpButton"), with the pop-up value bridge: its
// value for forms and scripts is the title of its selected item (dv_objectValue), and
// dv_setObjectValue / setStringValue select the item of that title (none when no item has
// it). objectValue is the selected index as a number, as for the system's pop-up.

#include "forms/controls/FDFormControl.h"

#include <QComboBox>

class FDPopUpButton : public QComboBox, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(QStringList itemTitles READ itemTitles WRITE setItemTitles)
public:
    explicit FDPopUpButton(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("NSPopUpButton"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return DvObjectValue | ObjectValue | StringValue; }
    void dv_setObjectValue(const QVariant& value) override;
    QVariant dv_objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override;
    void setStringValue(const QString& title) override { selectItemWithTitle(title); }
    QString stringValue() const override { return titleOfSelectedItem(); }

    void removeAllItems() { clear(); }
    void addItemsWithTitles(const QStringList& titles) { addItems(titles); }
    QStringList itemTitles() const;
    QStringList choiceTitles() const override { return itemTitles(); }
    // Removes every item and adds one per title, in order; the item of the title selected
    // before stays selected when there still is one.
    void setItemTitles(const QStringList& titles);
    void selectItemWithTitle(const QString& title);
    // Empty text when nothing is selected.
    QString titleOfSelectedItem() const;

protected:
    // Draws what of the selected title can show (stored titles may be megabytes long); the
    // list it pops up lays out only what shows of each item (KTShownTextDelegate).
    void paintEvent(QPaintEvent* event) override;
};
