/*
 * Defines the keys, first values and type rules of a backup destination's record. The lists are
 * built on first use and handed out by reference, so their callers share one set of spellings.
 * newEntry() walks booleanKeys() to turn the switches off, and usesServer() builds on
 * usesAccount(), which builds on types(). Nothing here changes an entry that is passed in.
 */
#include "exchange/BackupEntry.h"

#include <QDateTime>
#include <QHash>

namespace BackupEntry {

// The texts are both shown in the pop-up and stored in entries, so changing one would leave
// existing entries with a type that is no longer known.
const QStringList& types()
{
    static const QStringList list = {QStringLiteral("FTP"),  QStringLiteral("Secure FTP"), QStringLiteral(".Mac"),
                                     QStringLiteral("File"), QStringLiteral("WebDAV"),     QStringLiteral("Secure WebDAV")};
    return list;
}

const QStringList& booleanKeys()
{
    // Order matters: the backup window takes the first six as its triggers and pairs them with
    // checkboxes by position, so a key inserted before the seventh would shift them.
    static const QStringList list = {
        QStringLiteral("Server goes online"), QStringLiteral("File is opened"),
        QStringLiteral("File is saved"),      QStringLiteral("File is closed"),
        QStringLiteral("Dorvane is launched"), QStringLiteral("Dorvane is quit"),
        QStringLiteral("Backup at every"),    QStringLiteral("Alert user with dialog"),
        QStringLiteral("Email this address"), QStringLiteral("Retry when media next goes online"),
        QStringLiteral("Retry after")};
    return list;
}

const QStringList& keys()
{
    static const QStringList list = {
        QStringLiteral("Name"),
        QStringLiteral("Type"),
        QStringLiteral("Username"),
        QStringLiteral("Password"),
        QStringLiteral("Server"),
        QStringLiteral("Directory"),
        QStringLiteral("Delete rule"),
        QStringLiteral("Delete rule delete after"),
        QStringLiteral("Server goes online"),
        QStringLiteral("File is opened"),
        QStringLiteral("File is saved"),
        QStringLiteral("File is closed"),
        QStringLiteral("Dorvane is launched"),
        QStringLiteral("Dorvane is quit"),
        QStringLiteral("Backup at every"),
        QStringLiteral("Backup at every time"),
        QStringLiteral("Backup at every number"),
        QStringLiteral("Backup at every units"),
        QStringLiteral("Alert user with dialog"),
        QStringLiteral("Email this address"),
        QStringLiteral("Email this address text"),
        QStringLiteral("Retry when media next goes online"),
        QStringLiteral("Retry after"),
        QStringLiteral("Retry after number"),
        QStringLiteral("Retry after units"),
    };
    return list;
}

KTDict newEntry()
{
    KTDict entry = KTDict::make();
    entry.set(QStringLiteral("Name"), QStringLiteral("Untitled"));
    entry.set(QStringLiteral("Type"), QStringLiteral("FTP"));
    entry.set(QStringLiteral("Delete rule"), QStringLiteral("Maintain all"));
    // Written out as false, so a new entry holds all eleven switches rather than relying on a
    // missing one reading as no.
    for (const QString& key : booleanKeys())
        entry.set(key, false);
    // The schedule starts at the reference date of the desktop's calendar.
    entry.set(QStringLiteral("Backup at every time"), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    entry.set(QStringLiteral("Backup at every number"), 1);
    entry.set(QStringLiteral("Backup at every units"), QStringLiteral("hours"));
    entry.set(QStringLiteral("Email this address text"), QString(QLatin1String("")));
    entry.set(QStringLiteral("Retry after number"), 1);
    entry.set(QStringLiteral("Retry after units"), QStringLiteral("seconds"));
    return entry;
}

QString iconName(const QString& type)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("FTP"), QStringLiteral("Backup_FTP")},     {QStringLiteral("Secure FTP"), QStringLiteral("Backup_SFTP")},
        {QStringLiteral(".Mac"), QStringLiteral("Backup_DotMac")}, {QStringLiteral("File"), QStringLiteral("Backup_File")},
        {QStringLiteral("WebDAV"), QStringLiteral("Backup_Dav")},  {QStringLiteral("Secure WebDAV"), QStringLiteral("Backup_SDav")}};
    // An unknown type gives a null text, for which the window shows no icon.
    return icons.value(type);
}

// An unknown type uses no account, and so no server either.
bool usesAccount(const QString& type) { return types().contains(type) && type != QLatin1String("File"); }

// ".Mac" needs a user name and password but no server of its own.
bool usesServer(const QString& type) { return usesAccount(type) && type != QLatin1String(".Mac"); }

QString descriptionLine(const QString& type, const QString& server)
{
    if (!usesServer(type))
        return QString();
    // Only a null server gives the single space; an empty one goes on and gives "FTP - ".
    if (server.isNull())
        return QStringLiteral(" ");
    return QStringLiteral("%1 - %2").arg(type, server);
}

KTDict withoutSecrets(const KTDict& entry)
{
    // The password is taken out of a deep copy, so the entry that the document keeps still has it.
    KTDict copy = entry.deepCopy();
    copy.remove(QStringLiteral("Password"));
    return copy;
}

}  // namespace BackupEntry
