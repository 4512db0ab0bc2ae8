#pragma once
// A stored form: one record of the document's forms list. The handle shares the record, so
// what the designer, the live form or a script changes is in the document at once. Keys that
// this class does not know ("Meta: Notes", "Meta: Label", anything a later version adds) stay
// in the record untouched.
//
//   "Name"                 text
//   "Content Table"        text; absent when the form has no table
//   "Canvas"               FormCanvasSettings
//   "Controls"             list of FormControlEntry, back to front
//   "Meta: Creator"        text; "Meta: Date Created", "Meta: Date Modified" dates

#include "forms/FormCanvasSettings.h"
#include "forms/FormControlEntry.h"
#include "platform/KTDict.h"

#include <QDateTime>
#include <QList>
#include <QString>

class FormDefinition {
public:
    // The most controls a form shows when it opens: far more than a person places, few enough
    // that a stored form (outside input) opens at once; those after them are not shown.
    static constexpr int maxControls = 2000;

    static const QString Name;              // "Name"
    static const QString ContentTable;      // "Content Table"
    static const QString Canvas;            // "Canvas"
    static const QString Controls;          // "Controls"
    static const QString MetaCreator;       // "Meta: Creator"
    static const QString MetaDateCreated;   // "Meta: Date Created"
    static const QString MetaDateModified;  // "Meta: Date Modified"

    FormDefinition() = default;  // null handle
    explicit FormDefinition(const KTDict& record) : d_(record) {}
    static FormDefinition make() { return FormDefinition(KTDict::make()); }

    bool isNull() const { return d_.isNull(); }
    KTDict record() const { return d_; }

    QString name() const;
    // A null text removes the key.
    void setName(const QString& name);
    QString contentTable() const;
    void setContentTable(const QString& table);
    // Whether the form names a table: "Content Table" is non-empty text other than "None".
    bool hasContentTable() const;

    FormCanvasSettings canvas() const;
    void setCanvas(const FormCanvasSettings& canvas);
    // The entries of "Controls" that are dictionaries, in stored order (back to front).
    QList<FormControlEntry> controls() const;
    // Replaces "Controls" by a new list of these entries (the entries themselves, not copies).
    void setControls(const QList<FormControlEntry>& entries);

    // The three "Meta:" keys of a form just created.
    void setCreated(const QString& creator, const QDateTime& when);

    // The first form of the list with that "Name"; a null handle when none has it.
    static FormDefinition named(const KTList& forms, const QString& name);

private:
    KTDict d_;
};
