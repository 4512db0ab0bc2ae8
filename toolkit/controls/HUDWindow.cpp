/*
 * Draws a dark translucent panel into a cached image and keeps that image in step with the window.
 * Construction, title changes and resizes go through rebuildBackground, which renders afresh and
 * asks for a paint; paintEvent then copies the image to the screen. Close requests and moves made
 * through setFrame go to the delegate, which must be a QObject that also derives from
 * HUDWindowDelegate, since it is found by dynamic_cast.
 */
#include "toolkit/controls/HUDWindow.h"

#include "toolkit/controls/DVButton.h"
#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/NSBezierPath_RoundedRect.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr qreal kAlpha = 0.9;
constexpr qreal kBodyGrey = 0.1045;
constexpr qreal kTitleGrey = 0.185;
constexpr qreal kRadius = 6.0;

QColor grey(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(kAlpha));
}

}  // namespace

HUDWindow::HUDWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // The area outside the rounded corners shows what lies behind only if the window itself can be
    // translucent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (contentRect.isValid())
        setGeometry(contentRect);
    addCloseWidget();
    rebuildBackground();
}

QImage HUDWindow::sizedHUDBackground() const
{
    const int W = std::max(1, width());
    const int H = std::max(1, height());
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Body: everything under the title bar, its bottom corners rounded.
    {
        const qreal minX = 0, maxX = std::trunc(qreal(W));
        const qreal minY = kTitleBarHeight, maxY = std::trunc(qreal(H));
        QPainterPath body;
        // The radius shrinks with the panel so that two arcs fit on one side: a body 8 points high
        // gets 4 instead of 6.
        const qreal r = std::min(kRadius, std::min(maxX - minX, maxY - minY) / 2);
        body.moveTo(minX, minY);
        body.lineTo(maxX, minY);
        NSBezierPath_RoundedRect::appendArcFromPoint(body, QPointF(maxX, maxY), QPointF(minX, maxY), r);
        NSBezierPath_RoundedRect::appendArcFromPoint(body, QPointF(minX, maxY), QPointF(minX, minY), r);
        body.closeSubpath();
        if (maxY > minY)
            p.fillPath(body, grey(kBodyGrey));
    }
    // Title bar: the top 19 points, its top corners rounded.
    const QRectF bar(0, 0, std::trunc(qreal(W)), std::min(kTitleBarHeight, qreal(H)));
    {
        const qreal r = std::min(kRadius, std::min(bar.width(), bar.height()) / 2);
        QPainterPath title;
        title.moveTo(bar.left(), bar.bottom());
        title.lineTo(bar.right(), bar.bottom());
        NSBezierPath_RoundedRect::appendArcFromPoint(title, bar.topRight(), bar.topLeft(), r);
        NSBezierPath_RoundedRect::appendArcFromPoint(title, bar.topLeft(), bar.bottomLeft(), r);
        title.closeSubpath();
        p.fillPath(title, grey(kTitleGrey));
    }
    // Title: small system font, white, centred, cut at its end when too long.
    const QFont font = KTControlFont::system(11);
    const QFontMetricsF metrics(font);
    const qreal inset = (kTitleBarHeight - metrics.height()) / 2;
    // Taking the bar's height off both ends keeps the title clear of the close widget and still
    // centred: a width of 200 leaves 162 for the text.
    const QRectF textRect = bar.adjusted(kTitleBarHeight, inset, -kTitleBarHeight, -inset);
    const QString text = metrics.elidedText(windowTitle(), Qt::ElideRight, std::max<qreal>(0, textRect.width()));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
    return image;
}

void HUDWindow::rebuildBackground()
{
    background_ = sizedHUDBackground();
    // During setFrame the new picture is painted before the call goes on; otherwise the paint
    // waits for the event loop.
    if (forceDisplay_)
        repaint();
    else
        update();
}

void HUDWindow::addCloseWidget()
{
    closeWidget_ = new DVButton(QStringLiteral("hud_titlebar-close"), QString(), QStringLiteral("hud_titlebar-close"),
                                QRect(3, 3, 13, 13), this);
    connect(closeWidget_, &DVButton::clicked, this, [this] { closeMe(); });
}

void HUDWindow::closeMe()
{
    // The QPointer reads as null once the delegate is deleted, so the request is then dropped.
    if (auto* delegate = dynamic_cast<HUDWindowDelegate*>(delegate_.data()))
        delegate->windowShouldClose(this);
}

void HUDWindow::setTitle(const QString& title)
{
    setWindowTitle(title);
    rebuildBackground();
}

void HUDWindow::setFrame(const QRect& frame, bool display, bool animate)
{
    // Set before setGeometry because a visible window gets its resize event inside that call, and
    // the rebuild it triggers must see the flag. It stays set while the delegate is told.
    forceDisplay_ = true;
    setGeometry(frame);
    if (background_.size() != size())  // a hidden window hears of its new size only when shown
        rebuildBackground();
    if (display)
        repaint();
    if (auto* delegate = dynamic_cast<HUDWindowDelegate*>(delegate_.data()))
        delegate->windowIsMoving(this);
    forceDisplay_ = false;
}

void HUDWindow::enableBlurForWindow(QWidget*) {}

void HUDWindow::disableBlurForWindow(QWidget*) {}

void HUDWindow::paintEvent(QPaintEvent*)
{
    if (background_.size() != size())
        background_ = sizedHUDBackground();
    QPainter p(this);
    // Source mode replaces the pixels together with their alpha, so the panel keeps its own
    // opacity instead of blending with what was there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, background_);
}

void HUDWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuildBackground();
}

void HUDWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        rebuildBackground();
}

void HUDWindow::mousePressEvent(QMouseEvent* event)
{
    // The distance from the window's corner to the pointer stays fixed through a drag: a press at
    // (110, 205) on a window at (100, 200) gives (10, 5), and moving to (150, 225) puts the corner
    // at (140, 220).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void HUDWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
}
