#pragma once
// The script console's run log: its sessions, oldest first, and the file log.xml that keeps
// them across restarts.

#include "scripting/console/KTConsoleSession.h"

#include <QList>
#include <QString>

class KTConsoleSet {
public:
    // The list itself; sessions are appended to it and removed from it directly.
    QList<KTConsoleSessionRef>& sessions() { return sessions_; }
    const QList<KTConsoleSessionRef>& sessions() const { return sessions_; }
    void setSessions(const QList<KTConsoleSessionRef>& sessions) { sessions_ = sessions; }

    // A set with a list of its own holding the same sessions.
    KTConsoleSet copy() const { return *this; }
    // A set of copied sessions (each with its own message list), safe to hand to a thread
    // while the live sessions go on growing.
    KTConsoleSet snapshot() const;

    // The whole text of log.xml.
    QString xmlstring() const;
    // Reads log.xml text into an empty set; nothing when the set holds a session already or
    // the text is not a well-formed log (the set then stays empty).
    void readFromText(const QByteArray& bytes);
    // Reads the file into an empty set (as readFromText).
    void readFromRepresentationOnDisk();
    // Prunes, then writes the file atomically; YES when it was written. A thread other than
    // the main one passes the half-life it read on the main thread.
    bool updateRepresentationOnDisk();
    bool updateRepresentationOnDisk(double halfLife);
    // Removes sessions whose end date lies more than the half-life (KTConsoleSesssionHalfLife
    // seconds, 30 days without a setting) before now; a session without an end date stays.
    void pruneOldSessions(double now, double halfLife);
    void pruneOldSessions();
    static double halfLife();

    // ~/.local/share/Quarnel/Kelto/Console/log.xml (tests may point it elsewhere).
    static QString logFilePath();
    static void setFolderOverride(const QString& folder);

private:
    QList<KTConsoleSessionRef> sessions_;
};
