#include "platform/KTModalAlert.h"

#include "platform/KTWorkHold.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace KTModalAlert {

namespace {
Responder& responderSlot()
{
    static Responder responder;
    return responder;
}
}  // namespace

void setResponder(Responder responder) { responderSlot() = std::move(responder); }

void styleAlert(QMessageBox* box)
{
    if (!box)
        return;
    // Called last before the alert opens: setting the modality gives a message box its
    // default flags again.
    const Qt::WindowFlags type = box->windowFlags() & Qt::WindowType_Mask;
    box->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QString title = box->windowTitle();
    if (title.isEmpty() || title == box->text() || title.size() > 40)
        box->setWindowTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Kelto")
                                                                         : QCoreApplication::applicationName());
}

QString runModal(const QString& title, const QString& message, const QString& informative, const QStringList& buttons,
                 QWidget* parent)
{
    // The caller waits for the answer while the window's events run (timers, a script's
    // requests): what it asks about, and the window it asks on, stay meanwhile.
    const KTWorkHold hold(parent);
    if (responderSlot())
        return responderSlot()(title, message, buttons);
    // Kept apart from its parent's life: a parent gone meanwhile does not take it along.
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
    box->setInformativeText(informative);
    box->setWindowModality(Qt::ApplicationModal);
    QList<QPushButton*> made;
    for (int i = 0; i < buttons.count(); ++i) {
        QPushButton* b = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        made.append(b);
    }
    if (!made.isEmpty())
        box->setDefaultButton(made.first());
    styleAlert(box);
    box->exec();
    if (!box)
        return QString();
    const int index = made.indexOf(qobject_cast<QPushButton*>(box->clickedButton()));
    delete box.data();
    return index >= 0 ? buttons[index] : QString();
}

}  // namespace KTModalAlert
