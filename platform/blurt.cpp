/*
 * Builds a window-modal warning box that carries the given code, and opens it without a nested
 * event loop.
 */
#include "platform/blurt.h"

#include "platform/KTModalAlert.h"

#include <QMessageBox>

QMessageBox* blurt(const QString& code, QWidget* window, const char* note)
{
    Q_UNUSED(note);
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("An Error Occurred"), QMessageBox::NoButton,
                                  window);
    alert->setObjectName(QStringLiteral("blurt"));
    alert->setInformativeText(QStringLiteral("Please submit a bug report to quarnel. Error code %1").arg(code));
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    // The box outlives this call and frees itself on closing, so a caller that keeps the pointer
    // needs a QPointer.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    KTModalAlert::styleAlert(alert);
    alert->open();
    return alert;
}
