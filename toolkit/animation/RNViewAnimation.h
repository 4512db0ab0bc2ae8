#pragma once
// Animation operations on views and windows (both are QWidgets; a window is a widget for which
// isWindow() holds). Frames and points are in the desktop convention of RNGeometry.h.

#include <QImage>
#include <QPointF>
#include <memory>

class QWidget;
class RNAnimator;
class RNBlockAnimator;

namespace RNViewAnimation {

// A one-shot proxy for one change of the widget; it lives until the end of the statement.
std::unique_ptr<RNAnimator> singleAnimator(QWidget* widget);
// A proxy whose change joins the block being built (RNBlockAnimator::startBlock()).
std::unique_ptr<RNBlockAnimator> blockAnimator(QWidget* widget);

// A view's hidden flag, set at once.
void setVisible(QWidget* view, bool visible);
bool isVisible(const QWidget* view);

// Lifts the view out of its window into a new frameless window at the same place on screen and
// answers that window, which belongs to the caller. With glue the new window is a child of the
// old window: it stays above it and moves with it.
QWidget* promoteToWindowAndRedisplay(QWidget* view, bool redisplay, bool glue);
QWidget* promoteToWindow(QWidget* view);  // redisplay and glue

// Puts the first child view of a (promoted) window back into the given window, at the given
// origin in that window's content (bottom-left convention) or at the place it has on screen,
// closes the promoted window and answers the view.
QWidget* demoteToViewInWindow(QWidget* promoted, QWidget* window);
QWidget* demoteToViewWithOrigin(QWidget* promoted, const QPointF& origin, QWidget* window, bool display);

// A picture of the whole window.
QImage renderToImage(QWidget* window);
// The widget that draws the whole window: the window itself (there is no separate frame view).
QWidget* themeView(QWidget* window);
// The last toolbar among the direct children of the window, or none.
QWidget* toolbarView(QWidget* window);
// A transparent copy of the window showing its picture, not yet on screen; optionally hides
// the window. The copy belongs to the caller.
QWidget* createMirrorWindowAndHide(QWidget* window, bool hide);
// Shakes the window sideways in six steps that leave it where it started.
void dance(QWidget* window);
// The horizontal offset of shake step n (1 to 6).
int danceOffset(int step);
// Covers all screens with a black window that fades to half opacity; the caller closes it.
QWidget* drapeOverScreens();

// The content view of a window: a main window's central widget, else the window itself.
QWidget* contentView(QWidget* window);

}  // namespace RNViewAnimation
