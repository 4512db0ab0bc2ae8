#pragma once
// One running copy of the program per user and desktop: a later start hands its document paths to the copy
// that runs already (which opens them and comes to the front) and ends, so that opening a
// document from the file manager never starts a second copy.
//
// The copies talk over a local socket that only the user can reach. A start sends one message:
// a JSON array of absolute paths and a line end; the running copy answers "ok" and a line end
// once it took them. The running copy reads at most maxMessageSize bytes and maxPaths paths from
// one start and drops anything larger or malformed.

#include <QObject>
#include <QStringList>

class QLocalServer;

class KTInstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxMessageSize = 1 << 20;
    static constexpr int maxPaths = 1000;

    explicit KTInstanceChannel(const QString& name, QObject* parent = nullptr);
    ~KTInstanceChannel() override;
    // The channel name of this user's copy of Kelto on this desktop (the display's name in it).
    static QString defaultName();

    // Hands the paths (made absolute here) to a running copy; YES when it took them. Blocks for
    // at most timeoutMs; answers NO at once when no copy runs.
    bool handOver(const QStringList& paths, int timeoutMs = 3000) const;
    // Becomes the running copy that later starts reach; a channel left behind by a copy that
    // ended without closing it is taken over. NO when the channel cannot be opened.
    bool listen();
    bool isListening() const;

    // Turns one message into its paths; NO for a message that is not one (too large, not a
    // JSON array of texts, too many paths).
    static bool parseMessage(const QByteArray& message, QStringList* paths);

signals:
    // A later start handed these paths over (may be none: the user started the program again).
    void pathsReceived(const QStringList& paths);

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};
