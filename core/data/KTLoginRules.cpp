/*
 * Turns a login's switches into a value and answers rights from it. user() stores the switches
 * under the keys that permissionKey() spells, and allows() builds the same key to look one up,
 * falling back on the kind's section. Both fold the keys of tables with KTTableName::folded; if
 * only one did, a table's own switch could be missed and the section would decide instead.
 */
#include "core/data/KTLoginRules.h"

#include "core/data/KTTableName.h"

using Right = KTDocumentRights::Right;

KTLoginRules KTLoginRules::nothing()
{
    KTLoginRules rules;
    rules.mode_ = Mode::Nothing;
    return rules;
}

KTLoginRules KTLoginRules::user(const QHash<QString, bool>& sections, const QHash<QString, bool>& permissions)
{
    KTLoginRules rules;
    rules.mode_ = Mode::User;
    rules.sections_ = sections;
    rules.permissions_.reserve(permissions.size());
    for (auto it = permissions.constBegin(); it != permissions.constEnd(); ++it) {
        // A table is named as SQLite names it (ASCII letters without regard to case, every other
        // character exactly); other objects exactly. Two switches that SQLite reads as one table's
        // refuse when either refuses.
        const bool table = KTTableName::startsWith(it.key(), u"Table/");
        const QString key = table ? KTTableName::folded(it.key()) : it.key();
        // The hash has no fixed order, so the values are joined with AND:
        // "Table/Contacts/data/Read" true and "Table/contacts/data/Read" false give false
        // whichever comes first.
        auto known = rules.permissions_.find(key);
        if (known == rules.permissions_.end())
            rules.permissions_.insert(key, it.value());
        else
            known.value() = known.value() && it.value();
    }
    return rules;
}

// An unknown kind gives an empty string, which allows() takes as a refusal.
QString KTLoginRules::sectionOfKind(const QString& kind)
{
    static const QHash<QString, QString> sections = {{QStringLiteral("Table"), QStringLiteral("Tables")},
                                                     {QStringLiteral("Query"), QStringLiteral("Queries")},
                                                     {QStringLiteral("Form"), QStringLiteral("Forms")},
                                                     {QStringLiteral("Report"), QStringLiteral("Reports")},
                                                     {QStringLiteral("Script"), QStringLiteral("Scripts")}};
    return sections.value(kind);
}

// Searches through sectionOfKind(), so the pairs are written down only once.
QString KTLoginRules::kindOfSection(const QString& section)
{
    for (const char* kind : {"Table", "Query", "Form", "Report", "Script"})
        if (sectionOfKind(QString::fromLatin1(kind)) == section)
            return QString::fromLatin1(kind);
    return QString();
}

// The words of the rights and the switches differ: Design looks at "design/Read", while Rename
// looks at "design/Write".
QString KTLoginRules::permissionKey(Right right, const QString& kind, const QString& name)
{
    const char* key = nullptr;
    switch (right) {
    case Right::Open: key = "data/Read"; break;
    case Right::Write: key = "data/Write"; break;
    case Right::Design: key = "design/Read"; break;
    case Right::Rename: key = "design/Write"; break;
    case Right::Delete: key = "design/Delete"; break;
    case Right::Create:
    case Right::Administer: return QString();
    }
    return kind + QLatin1Char('/') + name + QLatin1Char('/') + QLatin1String(key);
}

bool KTLoginRules::allows(Right right, const QString& kind, const QString& name) const
{
    switch (mode_) {
    case Mode::Everything: return true;
    case Mode::Nothing: return false;
    case Mode::User: break;
    }
    const QString section = sectionOfKind(kind);
    // For a user this comes before any switch is read, so no stored switch can grant Administer or
    // a right on an unknown kind.
    if (right == Right::Administer || section.isEmpty())
        return false;
    // A section that is not listed counts as refused.
    const bool classDefault = sections_.value(section, false);
    // Neither case has a switch of its own to look up, so the section alone answers.
    if (right == Right::Create || name.isEmpty())
        return classDefault;
    const QString key = permissionKey(right, kind, name);
    const auto own = permissions_.constFind(kind == QLatin1String("Table") ? KTTableName::folded(key) : key);
    // The object's switch wins both ways: with "Tables" true and the table's own switch false the
    // answer is false, and the reverse gives true.
    return own != permissions_.constEnd() ? own.value() : classDefault;
}
