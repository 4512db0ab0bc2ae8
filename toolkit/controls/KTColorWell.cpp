/*
 * Shows a colour in a framed swatch and edits it through one colour dialog shared by all wells.
 * Clicking a well makes it active, which connects it to the dialog's colour changes; clicking
 * again disconnects it. Active wells are kept in a shared list, so that an exclusive activation
 * can switch the others off.
 */
#include "toolkit/controls/KTColorWell.h"

#include <QColorDialog>
#include <QList>
#include <QMouseEvent>
#include <QPainter>

namespace {

QList<KTColorWell*>& activeWells()
{
    static QList<KTColorWell*> wells;
    return wells;
}

}  // namespace

KTColorWell::KTColorWell(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

KTColorWell::~KTColorWell()
{
    // The list holds plain pointers, so a well must leave it before it is gone.
    QObject::disconnect(panelConnection_);
    activeWells().removeAll(this);
}

QColorDialog* KTColorWell::sharedColorPanel()
{
    static QColorDialog* panel = [] {
        auto* dialog = new QColorDialog;
        dialog->setOption(QColorDialog::DontUseNativeDialog, true);
        // Without buttons there is nothing to confirm: each change in the dialog reaches the
        // active wells at once.
        dialog->setOption(QColorDialog::NoButtons, true);
        dialog->setWindowFlag(Qt::Tool, true);
        dialog->setWindowTitle(QObject::tr("Colors"));
        return dialog;
    }();
    return panel;
}

void KTColorWell::setColor(const QColor& color)
{
    // An equal colour emits no signal, which ends the loop if a slot sets the same colour back.
    if (color == color_)
        return;
    color_ = color;
    update();
    emit colorChanged(color_);
}

void KTColorWell::activate(bool exclusive)
{
    if (exclusive) {
        // Works on a copy, because deactivate() removes wells from the list during the loop.
        const QList<KTColorWell*> others = activeWells();
        for (KTColorWell* well : others) {
            if (well != this)
                well->deactivate();
        }
    }
    QColorDialog* panel = sharedColorPanel();
    if (!active_) {
        active_ = true;
        activeWells().append(this);
        QObject::disconnect(panelConnection_);
        // Set before connecting, so this well does not hear its own colour come back. Other wells
        // still active after a non-exclusive activation do receive it.
        panel->setCurrentColor(color_);
        panelConnection_ = connect(panel, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            setColor(c);
        });
    }
    panel->show();
    panel->raise();
    update();
}

void KTColorWell::deactivate()
{
    if (!active_)
        return;
    // The dialog stays open; it merely stops driving this well.
    active_ = false;
    activeWells().removeAll(this);
    QObject::disconnect(panelConnection_);
    update();
}

void KTColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(bezel, active_ ? QColor(170, 170, 170) : QColor(232, 232, 232));
    p.setPen(QColor(120, 120, 120));
    p.drawRect(bezel);
    const QRectF swatch = QRectF(rect()).adjusted(4, 4, -4, -4);
    // A translucent colour shows over a chequer board.
    if (color_.alpha() < 255) {
        const qreal cell = 4;
        for (qreal y = swatch.top(); y < swatch.bottom(); y += cell) {
            for (qreal x = swatch.left(); x < swatch.right(); x += cell) {
                // Column plus row decides the shade: the cell at offset (8, 4) gives 2 + 1, which
                // is odd and therefore dark.
                const bool dark = int((x - swatch.left()) / cell + (y - swatch.top()) / cell) % 2;
                p.fillRect(QRectF(x, y, cell, cell).intersected(swatch), dark ? QColor(190, 190, 190) : Qt::white);
            }
        }
    }
    p.fillRect(swatch, color_);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(swatch.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void KTColorWell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (active_)
        deactivate();
    else
        activate(true);
}
