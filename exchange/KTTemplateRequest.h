#pragma once
// One request to the template service: a GET or a form POST sent asynchronously, so the window
// keeps answering while it runs. Every request has a time-out (the transfer ends when no byte
// arrives for that long), an overall deadline, a minimum rate (fewer bytes than that in any
// whole rate window ends it: a reply that trickles in never holds the window's work forever)
// and a cancel; each ends it as failed. A reply larger than its bound
// is cut off and fails as well: a reply is outside input.
//
// A download request writes its reply to a file: first to a temporary file beside it, renamed
// over the file only when the whole reply arrived, so a failed or cancelled download leaves
// nothing.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;

class KTTemplateRequest : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Running, Succeeded, Failed, Cancelled };

    // A GET of the address; with a destination the reply goes to that file.
    static KTTemplateRequest* get(const QUrl& address, QObject* parent, const QString& destination = QString());
    // A POST of a form-encoded body.
    static KTTemplateRequest* post(const QUrl& address, const QByteArray& formBody, QObject* parent);
    ~KTTemplateRequest() override;

    QUrl address() const { return address_; }
    Outcome outcome() const { return outcome_; }
    bool succeeded() const { return outcome_ == Outcome::Succeeded; }
    // The reply (a download's reply is in its file, not here).
    QByteArray body() const { return body_; }
    QString errorText() const { return errorText_; }

    // Ends the request at once; finished() follows with Cancelled.
    void cancel();

    // Reads a reply off the window's thread: once the whole reply arrived, the reader runs on a
    // worker thread with a copy of it, and finished() is told when it is done, with what it
    // answered in readReply() (an invalid value for a request that failed). Set before the
    // event loop runs again. A request deleted meanwhile hears nothing of it.
    using ReplyReader = std::function<QVariant(const QByteArray& reply)>;
    void setReplyReader(ReplyReader reader) { reader_ = std::move(reader); }
    QVariant readReply() const { return read_; }

    // No byte for this long ends a request (ms). Tests shorten it.
    static int timeoutMs();
    static void setTimeoutMs(int ms);
    // The whole request ends after this long (ms), however it goes. Tests shorten it.
    static int deadlineMs();
    static void setDeadlineMs(int ms);
    // Fewer than minimumBytes arriving within any rate window (ms) ends the request.
    static int rateWindowMs();
    static qint64 minimumBytesPerWindow();
    static void setMinimumRate(qint64 minimumBytes, int windowMs);
    // What the deadline and the minimum rate end a request with.
    static QString deadlineText() { return QStringLiteral("The service took too long to answer."); }
    static QString tooSlowText() { return QStringLiteral("The service answers too slowly."); }
    // What a reply larger than its bound ends a request with.
    static QString tooLargeText() { return QStringLiteral("The reply is larger than Kelto accepts."); }
    // The largest reply read into memory and the largest file written.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxDownloadBytes = 64 * 1024 * 1024;

signals:
    // The fraction done, 0 to 1; 0.5 for every chunk when the reply declares no length.
    void progress(double fraction);
    // Once, when the request ends in any way.
    void finished();

protected:
    KTTemplateRequest(const QUrl& address, QObject* parent);
    // Sends the GET; with a destination the reply goes to that file.
    void startGet(const QString& destination);

private:
    void start(QNetworkReply* reply);
    void readChunk();
    void end(Outcome outcome, const QString& error = QString());
    void startWatch();
    void checkRate();

    QUrl address_;
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QString destination_;
    QSaveFile* file_ = nullptr;
    QByteArray body_;
    qint64 received_ = 0;
    qint64 sent_ = 0;
    qint64 receivedAtWindow_ = 0;
    QTimer* deadline_ = nullptr;
    QTimer* rate_ = nullptr;
    Outcome outcome_ = Outcome::Running;
    QString errorText_;
    ReplyReader reader_;
    QVariant read_;
};
