/*
 * Drives a document alert sheet with synthesized mouse and key events and checks which button it
 * reports, when it stops running, and where its buttons and title are placed. One sheet is run
 * several times on the same host window, so the first test also covers reuse after an end. Events
 * are delivered synchronously, which lets each check follow its event directly, with no event loop
 * in between.
 */
#include "shell/window/KTDocumentAlertBottomBar.h"
#include "shell/window/KTDocumentAlertSheet.h"
#include "shell/window/KTDocumentAlertView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Sends a press and a release at one point, given in the widget's own coordinates.
void click(QWidget* w, QPointF at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The last button state is what is still held after the event: the left button on a press,
        // none on a release.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

}  // namespace

TEST(KTDocumentAlertSheet, ButtonsEndTheSheetAndReportTheChoice)
{
    QMainWindow host;
    host.resize(700, 400);
    host.show();
    KTDocumentAlertSheet sheet;
    sheet.setTitle({{"Rename ", false}, {"Customers", true}});
    sheet.setMainButtonTitle("Rename");
    sheet.setCancelButtonTitle("Cancel");
    // Stays -2 until didEnd arrives, so a signal that never comes fails the comparison below.
    int reported = -2;
    QObject::connect(&sheet, &KTDocumentAlertSheet::didEnd, [&](int b) { reported = b; });

    KTDocumentAlertBottomBar* bar = sheet.bottomBar();
    EXPECT_EQ(bar->geometry(), QRect(0, 92, 400, 28));
    // The main button is the rightmost one, the cancel button to its left; no secondary one.
    const QRectF main = bar->rectOfButton(0);
    const QRectF cancel = bar->rectOfButton(2);
    EXPECT_EQ(main.right(), 400);
    EXPECT_EQ(cancel.right(), main.left());
    EXPECT_TRUE(bar->rectOfButton(1).isEmpty());

    sheet.runModalForWindow(&host, nullptr);
    EXPECT_TRUE(sheet.isRunning());
    click(bar, main.center());
    EXPECT_FALSE(sheet.isRunning());
    EXPECT_EQ(reported, KTDocumentAlertSheet::MainButton);

    sheet.runModalForWindow(&host, nullptr);
    click(bar, cancel.center());
    EXPECT_EQ(reported, KTDocumentAlertSheet::CancelButton);
    EXPECT_FALSE(sheet.isRunning());

    // Escape always ends the sheet, as cancel.
    sheet.runModalForWindow(&host, nullptr);
    // The key goes to the sheet's window, not to the bar. The result is read from chosenButton
    // because reported already holds CancelButton from the run before and could not show a missing
    // answer.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet.window(), &escape);
    EXPECT_FALSE(sheet.isRunning());
    EXPECT_EQ(sheet.chosenButton(), KTDocumentAlertSheet::CancelButton);
}

TEST(KTDocumentAlertSheet, LongTitleIsCutBeforeTheRightMargin)
{
    KTDocumentAlertSheet sheet;
    QPixmap icon(32, 32);
    icon.fill(Qt::gray);
    sheet.setIcon(icon);
    // 200 wide letters cannot fit: with the icon the title has 388 - 52 = 336 points.
    sheet.setTitle({{"Rename the table ", false}, {QString("Customers and their orders ") + QString(200, 'W'), true}});
    sheet.setMainButtonTitle("Rename");
    sheet.setCancelButtonTitle("Cancel");
    const QRectF r = sheet.view()->titleRect();
    EXPECT_EQ(r.x(), 52);  // 10 + icon + 10
    EXPECT_EQ(r.right(), 400 - 12);
    const QImage image = sheet.window()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is written only when the variable names a folder; otherwise the grab merely
    // proves that the sheet renders.
    if (!qEnvironmentVariableIsEmpty("KELTO_SCREENSHOTS"))
        image.save(qEnvironmentVariable("KELTO_SCREENSHOTS") + "/alert-sheet.png");
}
