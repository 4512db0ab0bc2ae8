#pragma once
// What the current login of a document may do, as a value: a copy of the login's answers taken on
// the window's thread, which any thread may read. The document asks these rules for every right
// it checks, and hands the same rules to the gate under its database (KTTableGate), so that a
// statement run on any connection, on any thread, is allowed exactly when the window would have
// allowed the action.
//
// The rule: with the unrestricted login or an administrator's, everything. Otherwise an object's
// own switch in the user's "Permissions" decides when it has one ("Table/Contacts/data/Read";
// data "Read" and "Write", design "Read", "Write" (renames) and "Delete"); without one, the
// kind's section in the user's "ClassDefaultPermissions" does. Creating needs the section,
// administering an administrator. Nothing at all while the login window waits. Table names are
// matched without regard to case, as SQLite matches them; the names of other objects exactly.

#include "core/data/KTDocumentRights.h"

#include <QHash>
#include <QString>

class KTLoginRules {
public:
    enum class Mode { Everything, Nothing, User };

    KTLoginRules() = default;  // everything
    static KTLoginRules everything() { return KTLoginRules(); }
    static KTLoginRules nothing();
    // A user's rules: the sections of "ClassDefaultPermissions" and every switch of "Permissions".
    static KTLoginRules user(const QHash<QString, bool>& sections, const QHash<QString, bool>& permissions);

    Mode mode() const { return mode_; }
    bool allows(KTDocumentRights::Right right, const QString& kind = QString(), const QString& name = QString()) const;

    // The section of a kind: "Table" → "Tables" ... "Script" → "Scripts"; empty for another.
    static QString sectionOfKind(const QString& kind);
    // The other way: "Tables" → "Table" ... "Scripts" → "Script"; empty for another.
    static QString kindOfSection(const QString& section);
    // The key of an object's switch for a right ("Table/Contacts/data/Read"); empty for a right
    // that has none (Create, Administer).
    static QString permissionKey(KTDocumentRights::Right right, const QString& kind, const QString& name);

    bool operator==(const KTLoginRules& other) const
    {
        return mode_ == other.mode_ && sections_ == other.sections_ && permissions_ == other.permissions_;
    }
    bool operator!=(const KTLoginRules& other) const { return !(*this == other); }

private:
    Mode mode_ = Mode::Everything;
    QHash<QString, bool> sections_;
    QHash<QString, bool> permissions_;  // the keys of tables in lower case
};
