#pragma once
// A field that names a path either by choosing from a pop-up ("None", a separator, then the
// names offered) or by typing it freely; a small button switches between the two. Its value
// is the chosen name or the typed text. Choosing "None" (the first item) means no path: the
// value is then the null text, so a field that is itself called "None" is told apart from it.

#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

class DVDualSelectorField : public QWidget {
    Q_OBJECT
public:
    explicit DVDualSelectorField(QWidget* parent = nullptr);

    // Refills the pop-up with "None", a separator and the names.
    void setNames(const QStringList& names);

    bool onText() const { return onText_; }
    // Text mode: the typed text. Pop-up mode: the chosen name, or the null text for "None".
    QString stringValue() const;
    // The null text selects "None" (pop-up) or clears the text; a name the pop-up lacks leaves
    // it as it is.
    void setStringValue(const QString& value);
    void switcherButtonAction();
    void setFieldEnabled(bool enabled);

    QComboBox* popUpButton() const { return popUp_; }
    QLineEdit* textField() const { return text_; }
    QToolButton* switcherButton() const { return switcher_; }

signals:
    // The user chose an item or ended typing.
    void dualSelector(DVDualSelectorField* field);

private:
    int indexOfName(const QString& name) const;

    QComboBox* popUp_;
    QLineEdit* text_;
    QToolButton* switcher_;
    bool onText_ = false;
};
