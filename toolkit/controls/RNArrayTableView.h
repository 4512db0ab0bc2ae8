#pragma once
// A one-column editor for a list of strings: each entry is a row, edited in place. It is its own
// model. After every change of a row (added, removed, edited) it tells its `t1` object, the live
// form that shows it, by calling t1's forceAction(QWidget*) with the enclosing scroll view.
// An entry too long for its editor opens read-only and stays as it is.

#include "platform/KTList.h"

#include <QPointer>
#include <QTableView>

class RNArrayTableView : public QTableView {
    Q_OBJECT
public:
    explicit RNArrayTableView(QWidget* parent = nullptr);
    ~RNArrayTableView() override;

    QObject* t1() const { return t1_; }
    void setT1(QObject* t1) { t1_ = t1; }

    // The entries become a copy of the list (no list: none).
    void setObjectValue(const KTList& list);
    // A copy of the entries.
    KTList objectValue() const;

    // The control this table belongs to: the scroll view around it, else the table itself.
    QWidget* enclosingScrollView() const;

    static const QString newItemTitle;  // "New Item"
    // What parts the entries of a stored list (", "): an entry typed with it becomes as many
    // entries, and the table says so beside the row.
    static const QString listSeparator;
    // The last thing said beside a row (tests).
    QString lastNote() const { return lastNote_; }

public slots:
    void addButton();     // appends "New Item", selects it and opens it for editing
    void removeButton();  // removes the selected row, if any

private:
    class Model;
    friend class Model;
    void entryEdited(int row, const QVariant& value);
    void tellT1();

    Model* model_;
    QPointer<QObject> t1_;
    QList<QVariant> objects_;
    QString lastNote_;
};
