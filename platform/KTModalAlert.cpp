#include "platform/KTModalAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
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

QString runModal(const QString& title, const QString& message, const QString& informative, const QStringList& buttons,
                 QWidget* parent)
{
    if (responderSlot())
        return responderSlot()(title, message, buttons);
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
    box.setInformativeText(informative);
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPushButton*> made;
    for (int i = 0; i < buttons.count(); ++i) {
        QPushButton* b = box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        made.append(b);
    }
    if (!made.isEmpty())
        box.setDefaultButton(made.first());
    box.exec();
    const int index = made.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return index >= 0 ? buttons[index] : QString();
}

}  // namespace KTModalAlert
