#pragma once
// One backup destination of a document: a string-keyed record that tells an outside backup
// agent where to copy the document (an FTP or Secure FTP server, a .Mac account, a folder, a
// WebDAV or Secure WebDAV server), which events trigger a copy, how long old copies are kept, a
// repeating schedule, how the user is alerted and when a failed copy is retried.
//
// A new entry holds the keys of newEntry(); the others appear when the user first fills the
// matching control of the backup window. Booleans are stored as numbers; a missing one reads
// as no.

#include "platform/KTDict.h"

#include <QString>
#include <QStringList>

namespace BackupEntry {

// The six destination types, in the order of the type pop-up.
const QStringList& types();
// Every key an entry may hold, in the order of the window's controls.
const QStringList& keys();
// The keys whose value is a boolean (the trigger, schedule, alert and retry switches).
const QStringList& booleanKeys();

// A fresh entry: "Untitled", FTP, every switch off, the schedule every 1 hours from the
// reference date, retries after 1 seconds, an empty e-mail address.
KTDict newEntry();

// The name of the list icon of a type; empty for an unknown type.
QString iconName(const QString& type);
// Which account fields a type uses: the user name and password, and the server.
bool usesAccount(const QString& type);
bool usesServer(const QString& type);
// The description line under the entry's heading: "<type> - <server>" for a type with a
// server, a single space when the entry has no server; a null text for the types without a
// server (the line is then left as it was).
QString descriptionLine(const QString& type, const QString& server);

// The entry as it may leave the program (the backup request on the session bus): every key
// but the password.
KTDict withoutSecrets(const KTDict& entry);

}  // namespace BackupEntry
