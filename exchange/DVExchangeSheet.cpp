/*
 * Builds the parts that the export and import sheets have in common, as static helpers that keep
 * no state. A controller makes the sheet first, hands its layout to the foot builder and keeps the
 * returned pointers to drive the message, the bar and the buttons.
 */
#include "exchange/DVExchangeSheet.h"

#include "platform/KTModalAlert.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QDialog* DVExchangeSheet::make(QWidget* window, const QString& title)
{
    auto* sheet = new QDialog(window);
    sheet->setObjectName(title);
    sheet->setWindowTitle(title);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return sheet;
}

DVExchangeSheet::Foot DVExchangeSheet::addFoot(QVBoxLayout* layout, const QString& cancelName,
                                               const QString& actionTitle, const QString& actionName)
{
    Foot foot;
    foot.message = new QLabel;
    foot.message->setObjectName(QStringLiteral("message"));
    foot.message->setWordWrap(true);
    foot.message->hide();
    layout->addWidget(foot.message);

    auto* buttons = new QHBoxLayout;
    foot.progress = new QProgressBar;
    foot.progress->setObjectName(QStringLiteral("progress"));
    foot.progress->setRange(0, 1000);
    foot.progress->hide();
    foot.cancel = new QPushButton(QStringLiteral("Cancel"));
    foot.cancel->setObjectName(cancelName);
    // Push buttons in a dialog are auto-default, so Enter on a focused Cancel would press it.
    // Without that, Enter goes to the action button.
    foot.cancel->setAutoDefault(false);
    foot.action = new QPushButton(actionTitle);
    foot.action->setObjectName(actionName);
    foot.action->setDefault(true);
    buttons->addWidget(foot.progress, 1);
    buttons->addStretch();
    buttons->addWidget(foot.cancel);
    buttons->addWidget(foot.action);
    layout->addLayout(buttons);
    return foot;
}

void DVExchangeSheet::showAlert(QWidget* sheet, const QString& objectName, const QString& message,
                                  const QString& informative)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, sheet);
    alert->setObjectName(objectName);
    alert->setInformativeText(informative);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    KTModalAlert::styleAlert(alert);
    // open() returns at once, so the alert has to live on the heap and delete itself.
    alert->open();
}

void DVExchangeSheet::close(QDialog* sheet, QObject* controller)
{
    // Hiding does not emit rejected(), so a controller that cancels on that signal is not called
    // again.
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
    }
    // Deferred, as the caller is usually a method of this very controller. It must not be null.
    controller->deleteLater();
}
