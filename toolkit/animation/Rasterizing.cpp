/*
 * Renders views to images, finds child views and gives screen rectangles. alphaImage() renders the
 * view itself into a transparent image, whereas compositedImage() grabs the view's window and so
 * includes what lies behind the view.
 */
#include "toolkit/animation/Rasterizing.h"

#include "toolkit/animation/RNGeometry.h"

#include <QPainter>
#include <QWidget>

namespace Rasterizing {

QImage alphaImage(QWidget* view)
{
    if (!view)
        return {};
    const qreal dpr = view->devicePixelRatioF();
    // Sized in device pixels: a 100 by 50 view at ratio 2 needs 200 by 100. Setting the ratio on
    // the image lets painting go on in view coordinates.
    QImage image((QSizeF(view->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // Window background is left out by default, so that unpainted areas keep the transparent fill.
    QWidget::RenderFlags flags = QWidget::DrawChildren;
    const bool opaqueWindow = view->isWindow() && !view->testAttribute(Qt::WA_TranslucentBackground);
    // A view that fills its background paints it itself; a plain window gets its window colour.
    if (opaqueWindow && !view->autoFillBackground())
        flags |= QWidget::DrawWindowBackground;
    view->render(&image, QPoint(), QRegion(), flags);
    return image;
}

QImage compositedImage(QWidget* view)
{
    if (!view)
        return {};
    QWidget* window = view->window();
    if (window == view)
        return window->grab().toImage();
    const QRect r(view->mapTo(window, QPoint(0, 0)), view->size());
    return window->grab(r).toImage();
}

QWidget* viewForClassName(QWidget* view, const QString& className)
{
    if (!view || className.isEmpty())
        return nullptr;
    const QByteArray name = className.toLatin1();
    for (QObject* o : view->children()) {
        // Children that are not widgets, and child windows, are skipped.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->inherits(name.constData()))
            return w;
    }
    return nullptr;
}

QRectF screenRect(QWidget* view)
{
    if (!view)
        return {};
    return RNGeometry::macScreenRect(QRectF(QRect(view->mapToGlobal(QPoint(0, 0)), view->size())));
}

}  // namespace Rasterizing
