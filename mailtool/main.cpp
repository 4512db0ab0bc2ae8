// KTMailDeliverer: sends one plain-text e-mail message, described by up to twelve positional
// arguments (the body, on request, from standard input), through the user's mail service, and
// ends.
//
// Standard output stays empty. Standard error and the system log get "result = 1" or
// "result = 0" and then "Hello, World!" (a refused or failed delivery first says why, on
// standard error). The exit status is 0 in every case: the caller does not look at it.

#include "mailtool/KTMailCommandLine.h"
#include "mailtool/KTMailDelivery.h"

#include <QStringList>

#include <curl/curl.h>
#include <syslog.h>

#include <cstdio>

namespace {

void logLine(const QByteArray& line)
{
    std::fprintf(stderr, "%s\n", line.constData());
    syslog(LOG_NOTICE, "%s", line.constData());
}

}  // namespace

int main(int argc, char** argv)
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK || !KTMailDelivery::isAvailable())
        return 0;  // no mail delivery on this machine: nothing is sent and nothing is logged
    openlog("KTMailDeliverer", LOG_PID, LOG_USER);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    KTMailCommandLine commandLine(args);
    if (commandLine.bodyFromStandardInput()) {
        QByteArray body;
        char chunk[65536];
        for (;;) {
            const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
            if (n == 0)
                break;
            if (body.size() + qsizetype(n) > KTMailCommandLine::kMaxBodyBytes) {
                std::fprintf(stderr, "KTMailDeliverer: the message body is larger than %lld bytes\n",
                             static_cast<long long>(KTMailCommandLine::kMaxBodyBytes));
                logLine("result = 0");
                logLine("Hello, World!");
                closelog();
                curl_global_cleanup();
                return 0;
            }
            body.append(chunk, qsizetype(n));
        }
        commandLine.setBody(QString::fromUtf8(body));
    }

    QString error;
    const bool delivered = KTMailDelivery::deliverMessage(commandLine.body(), commandLine.headers(),
                                                          KTMailDelivery::mimeFormat(),
                                                          KTMailDelivery::smtpProtocol(), &error);
    if (!delivered && !error.isEmpty())
        std::fprintf(stderr, "KTMailDeliverer: %s\n", error.toLocal8Bit().constData());
    logLine(QByteArray("result = ") + (delivered ? "1" : "0"));
    logLine("Hello, World!");

    closelog();
    curl_global_cleanup();
    return 0;
}
