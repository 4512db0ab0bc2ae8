// The program entry: the application controller registers the settings and runs the start-up
// sequence; documents named on the command line open once it has shown its first windows.
#include "core/app/DVMenu.h"
#include "core/app/KTDocumentController.h"
#include "core/document/MyDocument.h"
#include "reports/language/DVReportData.h"
#include "toolkit/controls/AllBlue.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelto"));
    QApplication::setOrganizationName(QStringLiteral("Kelto"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setDesktopFileName(QStringLiteral("kelto"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/Kelto.svg")));
    AllBlue::install();  // every table, list and tree draws its selection the program's way

    // What killed runs left (working copies, hidden save folders) goes before anything opens.
    if (KTDocumentController* controller = KTDocumentController::sharedDocumentController())
        controller->cleanUpAfterEndedRuns();
    DVMenu::initialize();
    // The report language reads the open document's relationship lines and saved queries.
    DVReportData::setRelationshipsReader(
        [](KTDatabase* db) { return db->document() ? db->document()->relationships() : KTDict(); });
    DVReportData::setQueriesReader([](KTDatabase* db) { return db->document() ? db->document()->queries() : KTList(); });
    DVMenu menu;
    menu.loadMainInterface();
    menu.awakeFromNib();

    QStringList paths = QApplication::arguments().mid(1);
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const QString& a) { return a.startsWith(QLatin1Char('-')); }),
                paths.end());
    if (!paths.isEmpty())
        QObject::connect(menu.welcomeTimer(), &QTimer::timeout, &menu,
                         [paths] { KTDocumentController::sharedDocumentController()->openPaths(paths); });
    return app.exec();
}
