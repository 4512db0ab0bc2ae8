#pragma once
// One script run in the console log: when it began (and ended), which document and script,
// where it was started ("Form", "Editor", "Other") and the lines it produced, in order.

#include "scripting/console/KTConsoleMessage.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QRegularExpression;

class KTConsoleSession {
public:
    KTConsoleSession();  // startDate = now, no messages

    double startDate() const { return startDate_; }
    void setStartDate(double d) { startDate_ = d; }
    std::optional<double> endDate() const { return endDate_; }
    void setEndDate(std::optional<double> d) { endDate_ = d; }
    QString uid() const { return uid_; }
    void setUid(const QString& uid) { uid_ = uid; }
    // The document's file path; for a document never saved its name ("Untitled 2", see
    // documentKey), and the empty text in logs of older versions.
    QString documentPath() const { return documentPath_; }
    void setDocumentPath(const QString& path) { documentPath_ = path; }
    QString scriptName() const { return scriptName_; }
    void setScriptName(const QString& name) { scriptName_ = name; }
    QString location() const { return location_; }
    void setLocation(const QString& location) { location_ = location; }
    const QList<KTConsoleMessage>& messages() const { return messages_; }
    QList<KTConsoleMessage>& messages() { return messages_; }
    void appendMessage(const KTConsoleMessage& m) { messages_.append(m); }

    // What a run of a document is filed under: the document's file path, or for a document never
    // saved its name, so that the runs of two unsaved documents stay apart. A name holds no "/",
    // a path always does.
    static QString documentKey(const QString& filePath, const QString& displayName);
    static bool isUnsavedKey(const QString& key) { return !key.contains(QLatin1Char('/')); }

    // The session's fragment of log.xml.
    QString xmlstring() const;
    // Reads the session element the reader stands on (its start tag) up to its end tag.
    static std::shared_ptr<KTConsoleSession> initWithXMLNode(QXmlStreamReader& reader);

    // Whether a message's text is like "*query*", without regard to case; "*" and "?" in the
    // query are wildcards too. A session without messages never matches.
    bool matchesQuery(const QString& query) const;
    bool matchesQuery(const QRegularExpression& pattern) const;
    // The pattern matchesQuery() uses for a query (compile once, test many sessions).
    static QRegularExpression patternForQuery(const QString& query);

private:
    double startDate_;
    std::optional<double> endDate_;
    QString uid_;
    QString documentPath_;
    QString scriptName_;
    QString location_;
    QList<KTConsoleMessage> messages_;
};

using KTConsoleSessionRef = std::shared_ptr<KTConsoleSession>;
