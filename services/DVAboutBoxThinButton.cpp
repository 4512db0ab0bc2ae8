/*
 * Paints a small dark push button by hand and turns left-button mouse events into a target/action
 * message. The mouse handlers and the painting share on_: a press sets it, a drag recomputes it
 * from the pointer's position, and a release clears it. While it is set, paintEvent() turns the
 * body gradients upside down and moves the title's shadow. Measuring and painting both take
 * titleFont(), so the size hint fits the drawn title.
 */
#include "services/DVAboutBoxThinButton.h"

#include "platform/KTTargetAction.h"
#include "toolkit/controls/KTControlFont.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor grey(double g, double alpha = 1.0) { return QColor::fromRgbF(float(g), float(g), float(g), float(alpha)); }

void fill(QPainter& p, const QRectF& r, const QColor& c) { p.fillRect(r, c); }

// A vertical gradient over the rectangle from top to bottom (swapped when asked).
void gradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, bool swap)
{
    // The line runs between the rectangle's own corners, so the full colour range shows whatever
    // its height.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, swap ? bottom : top);
    g.setColorAt(1, swap ? top : bottom);
    p.fillRect(r, g);
}

}  // namespace

DVAboutBoxThinButton::DVAboutBoxThinButton(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

QString DVAboutBoxThinButton::cellClass()
{
    return QStringLiteral("DVAboutBoxThinButtonCell");
}

void DVAboutBoxThinButton::setTitle(const QString& title)
{
    title_ = title;
    updateGeometry();
    update();
}

QFont DVAboutBoxThinButton::titleFont() { return KTControlFont::boldSystem(10.5); }

QSize DVAboutBoxThinButton::sizeHint() const
{
    const QFontMetricsF m(titleFont());
    // The fraction is cut off before the margin is added: an advance of 40.7 gives 40 + 22 = 62,
    // about 11 on each side of the centred title.
    return QSize(int(m.horizontalAdvance(title_)) + 22, 20);
}

void DVAboutBoxThinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    on_ = true;
    update();
}

void DVAboutBoxThinButton::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own (button() is NoButton), so the held buttons are asked.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    on_ = rect().contains(event->position().toPoint());
    update();
}

void DVAboutBoxThinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    if (rect().contains(event->position().toPoint())) {
        update();
        if (target_ && KTTargetAction::respondsTo(target_, action_))
            KTTargetAction::send(target_, action_, this);
    }
    // Cleared only after the action went out: a target that asks isOn() during the call sees the
    // state of the last press or move.
    on_ = false;
    update();
}

void DVAboutBoxThinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double x = 0, y = 0, w = width(), h = height();
    const QColor outline = QColor::fromRgbF(0, 0, 0, 0.6f);
    const QColor glint = QColor::fromRgbF(1, 1, 1, 0.12f);
    const QColor clear = QColor::fromRgbF(1, 1, 1, 0);
    // With a height of 20 the rows are: outline 0, light edge 1, body 2 to 16, lower edge 17,
    // outline 18, glint 19. The outline's rows start two points in and its columns one point in,
    // which rounds the corners.
    fill(p, QRectF(x + 2, y, w - 4, 1), outline);
    fill(p, QRectF(x + 3, y + 1, w - 6, 1), grey(0.549));
    gradient(p, QRectF(x + 3, y + 2, w - 6, h - 5), grey(0.443), grey(0.314), on_);
    fill(p, QRectF(x + 3, y + h - 3, w - 6, 1), grey(0.365));
    fill(p, QRectF(x + 2, y + h - 2, w - 4, 1), outline);
    fill(p, QRectF(x + 1, y + h - 1, w - 2, 1), glint);
    fill(p, QRectF(x, y + h - 2, 2, 1), glint);
    gradient(p, QRectF(x, y + 1, 1, h - 3), clear, glint, false);
    gradient(p, QRectF(x + 2, y + 2, 1, h - 5), grey(0.529), grey(0.388), on_);
    fill(p, QRectF(x + 1, y + 1, 1, h - 3), outline);
    fill(p, QRectF(x + 2, y + 1, 1, 1), grey(0.341));
    fill(p, QRectF(x + 2, y + h - 3, 1, 1), grey(0.243));
    fill(p, QRectF(x + w - 1, y + h - 2, 2, 1), glint);
    gradient(p, QRectF(x + w - 1, y + 1, 1, h - 3), clear, glint, false);
    gradient(p, QRectF(x + w - 3, y + 2, 1, h - 5), grey(0.529), grey(0.388), on_);
    fill(p, QRectF(x + w - 2, y + 1, 1, h - 3), outline);
    fill(p, QRectF(x + w - 3, y + 1, 1, 1), grey(0.341));
    fill(p, QRectF(x + w - 3, y + h - 3, 1, 1), grey(0.243));

    // The title, centred, with a soft dark shadow one point above (below while pressed).
    const QFont font = titleFont();
    p.setFont(font);
    const QFontMetricsF m(font);
    const double tw = m.horizontalAdvance(title_);
    const double th = m.height();
    // drawText() takes the baseline, hence the ascent: height 20, text height 14 and ascent 11
    // give 10 - 7 + 11 = 14.
    const QPointF at(x + w / 2 - tw / 2, y + h / 2 - th / 2 + m.ascent());
    const QPointF shadow = at + QPointF(0, on_ ? 1 : -1);
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.5f));
    p.drawText(shadow, title_);
    p.setPen(grey(0.97));
    p.drawText(at, title_);
}
