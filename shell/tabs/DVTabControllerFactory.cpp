/*
 * Holds a table of makers by class name and two single hooks, one for generating forms and one for
 * running scripts. Other code fills them through the register and set functions; make() and the
 * two calling functions look them up at the time of the call, so a later registration affects
 * later calls only.
 */
#include "shell/tabs/DVTabControllerFactory.h"

#include "shell/tabs/DVPlaceholderTabController.h"

#include <QHash>

namespace {
// Built on first use, so a registration made during static initialization already finds the table.
QHash<QString, DVTabControllerFactory::Maker>& makers()
{
    static QHash<QString, DVTabControllerFactory::Maker> all;
    return all;
}
DVTabControllerFactory::FormGenerator& formGenerator()
{
    static DVTabControllerFactory::FormGenerator generator;
    return generator;
}
DVTabControllerFactory::ScriptRunner& scriptRunner()
{
    static DVTabControllerFactory::ScriptRunner runner;
    return runner;
}
// Views that the document opens directly (they are their own controllers).
bool isSelfControlled(const QString& controllerClass)
{
    return controllerClass == QLatin1String("DVRelationshipsView") || controllerClass == QLatin1String("DVSnakeGame");
}
}

namespace DVTabControllerFactory {

void registerMaker(const QString& controllerClass, Maker maker)
{
    // A second maker for the same name replaces the first. Empty ones are never stored, because
    // calling an empty std::function throws.
    if (maker)
        makers().insert(controllerClass, std::move(maker));
    else
        makers().remove(controllerClass);
}

bool hasMaker(const QString& controllerClass)
{
    return makers().contains(controllerClass);
}

QObject* make(const DVTabControllerRequest& request)
{
    // A maker that answers nullptr ends in the same placeholder as a class without one, so make()
    // always answers an object.
    if (const auto it = makers().constFind(request.controllerClass); it != makers().constEnd())
        if (QObject* controller = (*it)(request))
            return controller;
    if (isSelfControlled(request.controllerClass))
        return DVPlaceholderTabController::makeSelfControlledView(request.tabType, request.name);
    return new DVPlaceholderTabController(request.tabType, request.name);
}

bool hasFormGenerator()
{
    return bool(formGenerator());
}

void setFormGenerator(FormGenerator generator)
{
    formGenerator() = std::move(generator);
}

bool generateFormWithWindow(QWidget* window, const QString& tableName)
{
    // False means either that no generator is set or that the generator made no form.
    return formGenerator() ? formGenerator()(window, tableName) : false;
}

void setScriptRunner(ScriptRunner runner)
{
    scriptRunner() = std::move(runner);
}

bool runScriptNamed(const QString& scriptName, QWidget* window)
{
    return scriptRunner() ? scriptRunner()(scriptName, window) : false;
}

}  // namespace DVTabControllerFactory
