/*
 * Hands the request to the shared controller, closes the welcome window whatever came back, and
 * returns the new document, or null when there is no shared controller.
 */
#include "app/DVDocumentController.h"

#include "app/KTDocumentController.h"
#include "services/DVWelcomeScreen.h"

#include <QWidget>

DVDocumentController::DVDocumentController(QObject* parent)
    : KTDocumentControllerBase(parent, false)
{
}

KTDocumentBase* DVDocumentController::newDocument()
{
    KTDocumentBase* document = nullptr;
    if (auto* shared = KTDocumentController::sharedDocumentController())
        document = shared->newDocument();
    if (QWidget* welcome = DVWelcomeScreen::sharedWelcomeWindow())
        welcome->close();
    return document;
}
