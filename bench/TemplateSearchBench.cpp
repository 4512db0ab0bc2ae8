// The welcome window's template search, answered by a service on this machine with 30,000 small
// records (a 2.5 MB property list, within the reply's 4 MB and its node bound): from the search
// typed until the window's list shows every record, against plain Qt fetching the same answer and
// reading it with QXmlStreamReader into a list of records, in the same run. The counter
// longest_turn_ms is the longest the window's thread was held while ours ran.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "app/KTDocumentController.h"
#include "exchange/KTTemplateInfo.h"
#include "platform/KTSettings.h"
#include "services/DVWelcomeScreen.h"
#include "shell/window/DVWelcomeWindow_Inactive.h"

#include <QApplication>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Used in three places that have to agree: the number of records written into the answer, the row
// count the window is waited on for, and the count the plain reading is checked against.
constexpr int kRecords = 30000;

// Record 7 becomes Name "Template 7" with Uid "t7", so each Uid is unique and each name contains
// the searched word.
QByteArray answer()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    for (int i = 0; i < kRecords; ++i)
        xml += "<dict><key>Name</key><string>Template " + QByteArray::number(i) + "</string><key>Uid</key><string>t"
               + QByteArray::number(i) + "</string></dict>\n";
    xml += "</array>\n</plist>\n";
    return xml;
}

// Every request gets the same answer.
class AnsweringService {
public:
    explicit AnsweringService(QByteArray body) : body_(std::move(body))
    {
        // No port is given, so the system picks a free one; base() reads it back, which is why it
        // can only be asked after this call.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained until it gives null.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                // A request may arrive in pieces, so each socket gathers its own bytes here. The
                // buffer is freed when the socket is destroyed, which the disconnected signal
                // brings about.
                auto* head = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body_.size())
                                  + "\r\nConnection: close\r\n\r\n" + body_);
                    // Qt closes the socket only after the pending bytes are written, so the long
                    // body still goes out whole.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QObject::destroyed, [head] { delete head; });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
    QByteArray body_;
};

// The plain reading: the array's dictionaries as maps of texts.
QVariantList plainRead(const QByteArray& bytes)
{
    QVariantList records;
    QXmlStreamReader xml(bytes);
    QVariantMap record;
    QString key;
    // After a parse error atEnd() is true as well, so broken or cut-off input ends the loop with
    // the records read so far; the caller notices by their count.
    while (!xml.atEnd()) {
        xml.readNext();
        // A key's text is held until the string after it arrives: key "Uid" followed by string
        // "t7" stores Uid = t7. The map is emptied at each opening dict and appended at the
        // closing one.
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("dict"))
                record.clear();
            else if (xml.name() == QLatin1String("key"))
                key = xml.readElementText();
            else if (xml.name() == QLatin1String("string"))
                record.insert(key, xml.readElementText());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("dict")) {
            records.append(record);
        }
    }
    return records;
}

void BM_WelcomeTemplateSearchOfManyRecords(benchmark::State& state)
{
    keltoBenchApp();
    KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    KTSettings::standard().remove(QStringLiteral("Downloaded Templates"));
    // Made on the first call and kept until the process ends, so the address written to the
    // settings goes on answering.
    static AnsweringService* service = new AnsweringService(answer());
    // The settings are written before the shared controller and the welcome screen are asked for,
    // so whatever those read from here on already names the local service.
    KTSettings::standard().setValue(QStringLiteral("DVWebsiteURL"), service->base());
    KTDocumentController::sharedDocumentController();
    DVWelcomeScreen* welcome = DVWelcomeScreen::sharedWelcome();
    welcome->welcomeWindow()->show();
    QListView* list = welcome->templateCatagoryTable();
    QNetworkAccessManager network;
    const QUrl address(service->base() + QStringLiteral("/kelto/Templates/ktsearch.php5?pattern=Template"));
    double longest = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 3,
            [&] {
                welcome->seachField(QStringLiteral("Template"));
                // The list holds one row more than there are records, so the wait ends at 30001
                // rows. The maximum is kept over all the rounds.
                longest = std::max(longest, longestTurnUntil([&] { return list->model()->rowCount() == kRecords + 1; }));
                // The list as the window shows it.
                list->doItemsLayout();
                QCoreApplication::processEvents();
            },
            [&] {
                QNetworkReply* reply = network.get(QNetworkRequest(address));
                longestTurnUntil([&] { return reply->isFinished(); });
                const QVariantList records = plainRead(reply->readAll());
                reply->deleteLater();
                benchmark::DoNotOptimize(records.size());
                // A failed or shortened fetch would otherwise pass as a very quick reading.
                if (records.size() != kRecords)
                    state.SkipWithError("the plain reading found another number of records");
            },
            [&] {
                // Empties the search again; with the old rows still listed, the row-count wait
                // could end before a new answer had come.
                KTTemplateInfo::sharedManager()->reload();
                welcome->seachField(QString());
                QCoreApplication::processEvents();
            });
    }
    state.counters["longest_turn_ms"] = longest;
    welcome->seachField(QString());
    welcome->welcomeWindow()->hide();
}
// One pass of the state loop is fixed here instead of letting the library choose a count.
BENCHMARK(BM_WelcomeTemplateSearchOfManyRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
