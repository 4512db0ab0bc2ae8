/*
 * Paints a rounded well with a magnifier and lets the line edit draw its text over it. The
 * constructor therefore makes the edit's own background transparent and removes its frame. User
 * edits and new focus requests go to the delegate as messages.
 */
#include "shell/window/DVSearchFieldNoSelect.h"

#include "platform/KTTargetAction.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

DVSearchFieldNoSelect::DVSearchFieldNoSelect(QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Search"));
    setClearButtonEnabled(true);
    setFrame(false);
    setTextMargins(wellTextMargins());
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("DVSearchFieldNoSelect { background: transparent; border: none; font-size: 12px; }"));
    connect(this, &QLineEdit::textEdited, this, [this] { KTTargetAction::send(delegate_, "controlTextDidChange", this); });
}

void DVSearchFieldNoSelect::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The base handler may select the whole text, on Tab for instance, so this must follow it.
    deselect();
    end(false);
    // The window coming forward gives the field back the focus it had: no new request.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    KTTargetAction::send(delegate_, "searchFieldWillBecomeFirstResponder", this);
}

void DVSearchFieldNoSelect::paintWell(QPainter& p, const QRect& rect, bool focused)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(path, Qt::white);
    p.setPen(focused ? QColor(90, 140, 215) : QColor(150, 150, 150));
    p.drawPath(path);
    p.setPen(QPen(QColor(110, 110, 110), 1.4));
    // In a well 22 high at the origin the centre is (9.5, 10) and the handle ends at x 15.1, short
    // of the text margin of 18.
    const QPointF c(rect.x() + 9.5, rect.y() + rect.height() / 2.0 - 1);
    p.drawEllipse(c, 3.6, 3.6);
    p.drawLine(c + QPointF(2.6, 2.6), c + QPointF(5.6, 5.6));
    p.restore();
}

void DVSearchFieldNoSelect::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before the base class opens its own on the same widget.
        QPainter p(this);
        paintWell(p, rect(), hasFocus());
    }
    QLineEdit::paintEvent(event);
}
