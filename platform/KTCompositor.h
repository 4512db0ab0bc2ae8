#pragma once
// Whether the desktop composites windows, and windows shaped by transparency that look right
// either way. With a compositor, a see-through window shows what lies behind it. Without one
// (a plain X11 window manager), its transparent pixels would turn black: there the window is cut
// to its drawn shape with a mask and its drawing is laid on an opaque fill.

#include <QColor>
#include <functional>
#include <optional>

class QWidget;

namespace KTCompositor {

// X11: a compositing manager owns the selection _NET_WM_CM_S<screen>. Wayland always
// composites; so do the offscreen and other window-less platforms.
bool isRunning();
// Tests: a fixed answer; nothing gives the real one back.
void setOverride(std::optional<bool> running);

// Makes the see-through window follow the compositor: nothing changes while one runs; without
// one, the window gets a mask of its drawn pixels (alpha of at least one half) at every show and
// resize, and fill is painted under its drawing. Call once per window.
void adaptWindow(QWidget* window, const QColor& fill = QColor());
// Computes the window's mask again now (its drawn shape changed without a resize).
void reshapeWindow(QWidget* window);

}  // namespace KTCompositor
