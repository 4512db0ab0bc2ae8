/*
 * Wraps the record of one stored form and hands out its parts as handles: the canvas settings, the
 * control entries, and the form itself when named() looks it up in a list. Name and content table
 * are read through textOf(), so a value that is not text counts as missing. The control list is
 * rebuilt whole on writing, so adding or removing a control means passing the full list to
 * setControls().
 */
#include "forms/FormDefinition.h"

#include "platform/KTList.h"

const QString FormDefinition::Name = QStringLiteral("Name");
const QString FormDefinition::ContentTable = QStringLiteral("Content Table");
const QString FormDefinition::Canvas = QStringLiteral("Canvas");
const QString FormDefinition::Controls = QStringLiteral("Controls");
const QString FormDefinition::MetaCreator = QStringLiteral("Meta: Creator");
const QString FormDefinition::MetaDateCreated = QStringLiteral("Meta: Date Created");
const QString FormDefinition::MetaDateModified = QStringLiteral("Meta: Date Modified");

namespace {
QString textOf(const KTDict& d, const QString& key)
{
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}
}  // namespace

QString FormDefinition::name() const { return textOf(d_, Name); }
void FormDefinition::setName(const QString& name) { d_.set(Name, name.isNull() ? QVariant() : QVariant(name)); }
QString FormDefinition::contentTable() const { return textOf(d_, ContentTable); }
void FormDefinition::setContentTable(const QString& table) { d_.set(ContentTable, table.isNull() ? QVariant() : QVariant(table)); }

bool FormDefinition::hasContentTable() const
{
    const QString table = contentTable();
    // The word "None" stands for no table, as an empty or missing value does. The comparison is
    // case-sensitive, so "none" would count as a table's name.
    return !table.isEmpty() && table != QLatin1String("None");
}

FormCanvasSettings FormDefinition::canvas() const { return FormCanvasSettings(d_.dict(Canvas)); }
void FormDefinition::setCanvas(const FormCanvasSettings& canvas) { d_.set(Canvas, canvas.isNull() ? QVariant() : QVariant(canvas.record())); }

QList<FormControlEntry> FormDefinition::controls() const
{
    QList<FormControlEntry> out;
    const KTList list = d_.list(Controls);
    for (const KTDict& entry : list.dicts())
        out.append(FormControlEntry(entry));
    return out;
}

void FormDefinition::setControls(const QList<FormControlEntry>& entries)
{
    // A new list replaces the stored one, in the order given. Null entries are left out, so three
    // entries with a null in the middle store two; an empty input stores an empty list and does
    // not remove the key.
    KTList list = KTList::make();
    for (const FormControlEntry& e : entries)
        if (!e.isNull())
            list.append(e.record());
    d_.set(Controls, list);
}

void FormDefinition::setCreated(const QString& creator, const QDateTime& when)
{
    d_.set(MetaCreator, creator);
    d_.set(MetaDateCreated, when);
    // Both dates start equal. Calling this on an existing form would also reset its creation date.
    d_.set(MetaDateModified, when);
}

FormDefinition FormDefinition::named(const KTList& forms, const QString& name)
{
    // The first match wins when two forms share a name. A form whose name is missing reads as null
    // text, which equals "" in Qt, so an empty search name finds it.
    for (const KTDict& form : forms.dicts())
        if (textOf(form, Name) == name)
            return FormDefinition(form);
    return FormDefinition();
}
