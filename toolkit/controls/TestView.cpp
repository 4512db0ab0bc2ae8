/*
 * Fills the area to be repainted with one palette colour and runs a modal page setup dialog on a
 * printer object shared by all instances.
 */
#include "toolkit/controls/TestView.h"
#include "platform/KTWorkHold.h"

#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <memory>

namespace {

std::unique_ptr<QPrinter>& sharedPrintSettings()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

}  // namespace

TestView::TestView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TestView::startPageLayoutSheet()
{
    // The new printer replaces the old one and its settings, and outlives the dialog that edits
    // it.
    sharedPrintSettings() = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(sharedPrintSettings().get(), this);
    const KTWorkHold hold(this);  // the view and its window stay while the dialog waits
    dialog.exec();
}

void TestView::print()
{
    startPageLayoutSheet();
}

void TestView::paintEvent(QPaintEvent* event)
{
    if (printing_)
        return;
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::WindowText));
}
