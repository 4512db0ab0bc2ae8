#pragma once
// One request to the template service: a GET or a form POST sent asynchronously, so the window
// keeps answering while it runs. Every request has a time-out (the transfer ends when no byte
// arrives for that long) and a cancel; either ends it as failed. A reply larger than its bound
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

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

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

    // No byte for this long ends a request (ms). Tests shorten it.
    static int timeoutMs();
    static void setTimeoutMs(int ms);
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

    QUrl address_;
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QString destination_;
    QSaveFile* file_ = nullptr;
    QByteArray body_;
    qint64 received_ = 0;
    Outcome outcome_ = Outcome::Running;
    QString errorText_;
};
