/*
 * Turns the script console's sessions into one XML text and back, and keeps that text in a file
 * under the user's data folder. Reading fills only an empty set. A save first drops sessions past
 * the half-life, so it changes the very set it is called on. The folder override is shared by all
 * sets of the process and redirects both reading and writing.
 */
#include "scripting/console/KTConsoleSet.h"

#include "platform/KTSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {
// A log larger than this is not read (the next save replaces it).
constexpr qint64 kMaxLogBytes = 256 * 1024 * 1024;

QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString consoleFolder()
{
    // An empty override counts as none, so setting an empty folder goes back to the default place.
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a base folder the empty text travels on through logFilePath(), and loading and
    // saving stop there instead of using a path at the root.
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/Quarnel/Kelto/Console");
}
}  // namespace

QString KTConsoleSet::logFilePath()
{
    const QString folder = consoleFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/log.xml");
}

void KTConsoleSet::setFolderOverride(const QString& folder) { folderOverride() = folder; }

KTConsoleSet KTConsoleSet::snapshot() const
{
    KTConsoleSet s;
    s.sessions_.reserve(sessions_.size());
    // Copying the list alone would share the session objects; each is copied so that lines
    // appended to a live session do not reach the snapshot.
    for (const KTConsoleSessionRef& session : sessions_)
        s.sessions_.append(std::make_shared<KTConsoleSession>(*session));
    return s;
}

QString KTConsoleSet::xmlstring() const
{
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<set>\n");
    for (const KTConsoleSessionRef& session : sessions_) {
        s += QLatin1Char('\n');
        s += session->xmlstring();
        s += QLatin1Char('\n');
    }
    s += QStringLiteral("\n</set>");
    return s;
}

void KTConsoleSet::readFromText(const QByteArray& bytes)
{
    if (!sessions_.isEmpty())
        return;
    QXmlStreamReader reader(bytes);
    QList<KTConsoleSessionRef> read;
    // The root element, whatever its name.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement())
        return;
    // initWithXMLNode() consumes a session up to its end tag, so an end tag met in this loop
    // belongs to the root.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;  // the root's end
        if (token == QXmlStreamReader::StartElement) {
            read.append(KTConsoleSession::initWithXMLNode(reader));
        } else if (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction
                   || (token == QXmlStreamReader::Characters && !reader.isWhitespace())) {
            // Any other node among the sessions reads as an empty session.
            read.append(std::make_shared<KTConsoleSession>());
        }
    }
    // A file that is not well-formed from end to end gives no log at all.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return;
    // Assigned only once the whole text has parsed, so a failed read leaves the set as it was.
    sessions_ = read;
}

void KTConsoleSet::readFromRepresentationOnDisk()
{
    if (!sessions_.isEmpty())
        return;
    const QString path = logFilePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLogBytes)
        return;
    readFromText(file.readAll());
}

bool KTConsoleSet::updateRepresentationOnDisk() { return updateRepresentationOnDisk(halfLife()); }

bool KTConsoleSet::updateRepresentationOnDisk(double halfLife)
{
    pruneOldSessions(KTConsoleNow(), halfLife);
    const QString folder = consoleFolder();
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    const QString path = logFilePath();
    // QSaveFile writes to a temporary file and puts it in place of log.xml in commit(), which also
    // reports an earlier failed write; until then the old log stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xmlstring().toUtf8());
    return file.commit();
}

double KTConsoleSet::halfLife()
{
    // A missing or non-numeric setting gives 2592000 s (30 * 86400); a stored 0 is used as it is.
    const QVariant setting = KTSettings::standard().value(QStringLiteral("KTConsoleSesssionHalfLife"));
    bool ok = false;
    const double value = setting.isValid() ? setting.toDouble(&ok) : 0.0;
    return ok ? value : 2592000.0;
}

void KTConsoleSet::pruneOldSessions(double now, double halfLife)
{
    // With an end date of 1000 and a half-life of 600 a session still stays at 1600 and goes right
    // after.
    sessions_.removeIf([&](const KTConsoleSessionRef& s) { return s->endDate() && now > *s->endDate() + halfLife; });
}

void KTConsoleSet::pruneOldSessions() { pruneOldSessions(KTConsoleNow(), halfLife()); }
