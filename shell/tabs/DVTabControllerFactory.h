#pragma once
// Makes the controllers that the document opens in tabs, by class name ("DVTableEditContainer",
// "DVReportView" ...). The subsystems that own the controllers register a maker for each;
// until one is registered, a placeholder controller opens a tab of the right type that says
// the view is not available, and answers none of the optional tab messages.

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>

class KTDatabase;
class QObject;
class QWidget;

struct DVTabControllerRequest {
    QString controllerClass;
    QString tabType;     // the identifier the controller's view carries
    QString name;        // object name, search text, user or group name
    QObject* document = nullptr;
    KTDatabase* database = nullptr;
    QWidget* window = nullptr;
    KTDict record;       // report record, user record
    KTDict savedQuery;
    KTDict relationships;
    KTList users;
    KTList groups;
    QUrl url;
    QRect frame;
    bool firstTime = false;
    bool mini = false;
};

namespace DVTabControllerFactory {

// The maker answers a QObject that answers DVTabController (its view), or nullptr.
using Maker = std::function<QObject*(const DVTabControllerRequest&)>;
void registerMaker(const QString& controllerClass, Maker maker);  // an empty maker unregisters
bool hasMaker(const QString& controllerClass);
// The registered maker's controller, else a placeholder of the request's tab type.
QObject* make(const DVTabControllerRequest& request);

// Generating a form for a table (the form designer): answers YES when a form named as the
// table was made. Without the form designer nothing is generated.
using FormGenerator = std::function<bool(QWidget* window, const QString& tableName)>;
void setFormGenerator(FormGenerator generator);
bool hasFormGenerator();
bool generateFormWithWindow(QWidget* window, const QString& tableName);

// Running a script at once (the script editor). Without it nothing runs; answers NO.
using ScriptRunner = std::function<bool(const QString& scriptName, QWidget* window)>;
void setScriptRunner(ScriptRunner runner);
bool runScriptNamed(const QString& scriptName, QWidget* window);

}  // namespace DVTabControllerFactory
