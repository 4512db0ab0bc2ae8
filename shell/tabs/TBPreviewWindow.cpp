/*
 * Sets up a see-through tool window that takes neither focus nor mouse events, and lets it change
 * hosts while keeping its place.
 */
#include "shell/tabs/TBPreviewWindow.h"
#include "platform/KTCompositor.h"

namespace {
constexpr Qt::WindowFlags kFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint
                                   | Qt::WindowDoesNotAcceptFocus;
}

TBPreviewWindow::TBPreviewWindow(QWidget* parent)
    : QWidget(parent, kFlags)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowOpacity(1.0);
    KTCompositor::adaptWindow(this, Qt::white);
}

void TBPreviewWindow::attachTo(QWidget* host)
{
    const QRect frame = geometry();
    // setParent replaces the flags and hides the window, so they are passed again and the caller
    // must call show.
    setParent(host, kFlags);
    setGeometry(frame);
}
