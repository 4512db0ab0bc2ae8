#include "security/DVUserNames.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace DVUserNames {

namespace {

const QString kName = QStringLiteral("Name");
constexpr int kListedRenames = 10;

QString tr(const char* text) { return QCoreApplication::translate("DVUserNames", text); }

// The first "base n", "base n + 1", ... whose key is not in `taken`; *n moves past it, so that
// a list of thousands of one name is renamed in one pass.
QString firstFree(const QString& base, const QSet<QString>& taken, qint64* n)
{
    for (;; ++*n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base).arg(*n);
        if (!taken.contains(key(candidate))) {
            ++*n;
            return candidate;
        }
    }
}

// A name's base and the first number to try: "Ann 2" is "Ann" from 3 on, "Ann" is "Ann" from 2
// on, so that renames count on instead of piling numbers up ("Ann 2 2").
QString baseOf(const QString& name, qint64* first)
{
    *first = 2;
    const int space = int(name.lastIndexOf(QLatin1Char(' ')));
    const QStringView digits = QStringView(name).mid(space + 1);
    if (space <= 0 || digits.isEmpty() || digits.size() > 9 || digits.front() == QLatin1Char('0'))
        return name;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return name;
    const QString base = name.left(space).trimmed();
    if (base.isEmpty())
        return name;
    *first = digits.toLongLong() + 1;
    return base;
}

}  // namespace

QString key(const QString& name) { return name.trimmed().normalized(QString::NormalizationForm_C).toCaseFolded(); }

bool same(const QString& a, const QString& b) { return key(a) == key(b); }

bool isTaken(const KTList& users, const QString& name, const KTDict& except)
{
    const QString wanted = key(name);
    for (const KTDict& user : users.dicts())
        if (!(!except.isNull() && user.isSame(except)) && key(user.string(kName)) == wanted)
            return true;
    return false;
}

QString unique(const KTList& users, const QString& name, const KTDict& except)
{
    if (!isTaken(users, name, except))
        return name;
    QSet<QString> taken;
    for (const KTDict& user : users.dicts())
        if (!(!except.isNull() && user.isSame(except)))
            taken.insert(key(user.string(kName)));
    qint64 n = 2;
    const QString base = baseOf(name.trimmed(), &n);
    return firstFree(base, taken, &n);
}

QList<Renamed> makeUnique(const KTList& users)
{
    const QList<KTDict> records = users.dicts();
    // Every name of the list is taken, so that a rename never takes the name of a later user.
    QSet<QString> taken;
    for (const KTDict& user : records)
        taken.insert(key(user.string(kName)));
    QSet<QString> seen;
    QHash<QString, qint64> next;  // by the key of a base name: the number to try first
    QList<Renamed> renamed;
    for (KTDict user : records) {
        const QString name = user.string(kName);
        const QString k = key(name);
        if (!seen.contains(k)) {
            seen.insert(k);
            continue;
        }
        qint64 first = 2;
        const QString base = name.trimmed().isEmpty() ? tr("User") : baseOf(name.trimmed(), &first);
        qint64& n = next[key(base)];
        n = std::max(n, first);
        const QString to = firstFree(base, taken, &n);
        taken.insert(key(to));
        seen.insert(key(to));
        user.set(kName, to);
        renamed.append({name, to});
    }
    return renamed;
}

QString renamedTitle() { return tr("Users renamed"); }

QString renamedMessage(const QList<Renamed>& renamed)
{
    if (renamed.isEmpty())
        return QString();
    QString text = tr("Some users of this document had the same name as another user, so they could not log in. "
                      "They were renamed so that everyone can:");
    for (int i = 0; i < renamed.size() && i < kListedRenames; ++i)
        text += QLatin1Char('\n') + tr("another “%1” is now “%2”").arg(renamed[i].from, renamed[i].to);
    if (renamed.size() > kListedRenames)
        text += QLatin1Char('\n') + tr("and %1 more").arg(QLocale().toString(renamed.size() - kListedRenames));
    text += QLatin1String("\n\n") + tr("Tell these users their new names. The names are kept when the document is saved.");
    return text;
}

}  // namespace DVUserNames
