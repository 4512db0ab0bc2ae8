/*
 * Follows the application's state and hides or shows the window with it. One switch shared by all
 * instances, off at first, gates the hiding alone. The flag wasVisible_ records that the hiding
 * was done here, so a window hidden in another way is not brought back.
 */
#include "shell/window/DVWelcomeWindow_Inactive.h"

#include "platform/KTDocumentControllerBase.h"

#include <QGuiApplication>

namespace {
bool& hidesWhileInactive()
{
    static bool hides = false;
    return hides;
}

bool noDocuments()
{
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    return !controller || controller->documents().isEmpty();
}
}

DVWelcomeWindow_Inactive::DVWelcomeWindow_Inactive(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // Hidden and suspended count as resigning too. A second such change finds the window already
    // hidden and leaves wasVisible_ as it is.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationWillBecomeActive();
        else
            applicationWillResignActive();
    });
}

void DVWelcomeWindow_Inactive::setHidesWhileInactive(bool hides) { hidesWhileInactive() = hides; }

void DVWelcomeWindow_Inactive::applicationWillResignActive()
{
    if (hidesWhileInactive() && isVisible() && noDocuments()) {
        wasVisible_ = true;
        hide();
    }
}

void DVWelcomeWindow_Inactive::applicationWillBecomeActive()
{
    // When a document is open by now, wasVisible_ stays set, so a later activation without
    // documents still shows the window.
    if (wasVisible_ && noDocuments()) {
        wasVisible_ = false;
        show();
        raise();
        activateWindow();
    }
}

void DVWelcomeWindow_Inactive::closeEvent(QCloseEvent* event)
{
    allowClose_ = true;
    QWidget::closeEvent(event);
}

void DVWelcomeWindow_Inactive::a1()
{
    allowClose_ = true;
    close();
}
