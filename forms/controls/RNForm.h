#pragma once
// A column of labelled one-line text rows, one row per label. The labels are evened out so
// that the text boxes line up: a row whose label is narrower than the widest is moved right by
// the difference plus 9 points. Rows are 22 points high and start 32 points apart.
//
// When a row's text box finishes an edit, the view sends its target the action with the row's
// text and then its label, provided the target has a method of that name taking two texts.
//
// The action-list script options view lays this out; nothing else opens it.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;

// One labelled row: the label at its left, its width as given, then the text box.
class RNFormRow : public QWidget {
    Q_OBJECT
public:
    RNFormRow(const QString& label, int labelWidth, QWidget* parent = nullptr);
    QString label() const;
    QString text() const;
    void setText(const QString& text);
    QLineEdit* entry() const { return entry_; }

signals:
    void entryAction(RNFormRow* row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_ = nullptr;
    QLineEdit* entry_ = nullptr;
    int labelWidth_ = 0;
};

class RNForm : public QWidget {
    Q_OBJECT
public:
    explicit RNForm(QWidget* parent = nullptr);

    void setTarget(QObject* target) { target_ = target; }
    // The name of the target's method, taking (QString text, QString label).
    void setAction(const QByteArray& action) { action_ = action; }

    // Rebuilds the rows; an empty list removes them all.
    void setFields(const QStringList& labels);
    // Row i shows text i. A list whose length differs from the number of rows changes nothing
    // and answers false (the caller gave the wrong arguments).
    bool setFieldValues(const QStringList& values);

    const QList<RNFormRow*>& forms() const { return forms_; }

    // A row's entry finished an edit.
    void formAction(RNFormRow* row);

protected:
    // The width a label takes in the row's font.
    virtual int labelWidth(const QString& label) const;

private:
    QList<RNFormRow*> forms_;
    QPointer<QObject> target_;
    QByteArray action_;
};
