/*
 * Builds a fixed-size panel that shows itself as soon as it is constructed, with its controls
 * placed by hand on an inset background view. Painting fills the rounded shape behind that view,
 * and the mouse handlers move the window by an offset stored at the press. Cancel closes the
 * panel, which also deletes it.
 */
#include "services/KTConnectPanel.h"

#include "core/util/DVWindowHelpers.h"
#include "platform/KTCompositor.h"
#include "platform/KTImage.h"
#include "platform/KTNamedImage.h"
#include "shell/window/KTCoolWindowBackgroundView.h"
#include "shell/window/KTCoolWindowButton.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The area of a rectangle of that size with its corners rounded by the radius.
QRegion roundedMask(const QSize& size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}
}  // namespace

// The panel must be created with new, since closing it deletes it; a pointer kept elsewhere
// dangles afterwards unless it is guarded.
KTConnectPanel::KTConnectPanel()
    : TransparentWindow(QRect(0, 0, 360, 224))
{
    setObjectName(QStringLiteral("KTConnectPanel"));
    setWindowTitle(QStringLiteral("Connect"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The panel draws on the cool-window background: the top bar, the button bar along the
    // bottom and the shade. Its rounded corners are cut from it.
    view_ = new KTCoolWindowBackgroundView(this);
    view_->setObjectName(QStringLiteral("connectPanelBackground"));
    view_->setGeometry(rect().adjusted(1, 1, -1, -1));
    // The mask is built from the view's current size, 358 by 222 after the one-pixel inset, so the
    // geometry has to be set first. Radius 7 follows the painted outline's 8, one pixel further
    // in.
    view_->setMask(roundedMask(view_->size(), 7));
    view_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* globe = new QLabel(view_);
    globe->setPixmap(KTImage::icon(QStringLiteral("Globe")).pixmap(48, 48));
    globe->setGeometry(24, 24, 48, 48);
    auto* heading = new QLabel(QStringLiteral("<b>Connect to a Kelto server</b>"), view_);
    heading->setTextFormat(Qt::RichText);
    heading->setGeometry(88, 28, 250, 20);
    auto* text = new QLabel(QStringLiteral("Sharing a database over the network is not available in this "
                                           "version of Kelto. Documents are opened from files."),
                            view_);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(88, 54, 250, 90);

    cancel_ = new KTCoolWindowButton(view_);
    cancel_->setTitle(QStringLiteral("Cancel"));
    cancel_->setTarget(this);
    // The method is named by a string, so renaming cancelPanel means changing it here too; the
    // compiler won't notice a mismatch.
    cancel_->setAction("cancelPanel");
    // The buttons sit in the middle of the button bar along the bottom.
    const int barHeight = qRound(KTNamedImage::size(QStringLiteral("KTCool_ButtonBar")).height());
    // Centres the 24-pixel button in the bar: a bar 40 high would give 222 - 40 + 8 = 190.
    const int buttonY = view_->height() - barHeight + (barHeight - 24) / 2;
    cancel_->setGeometry(150, buttonY, 96, 24);
    ok_ = new KTCoolWindowButton(view_);
    ok_->setTitle(QStringLiteral("Connect"));
    ok_->setEnabled(false);
    auto* dim = new QGraphicsOpacityEffect(ok_);
    dim->setOpacity(0.45);
    ok_->setGraphicsEffect(dim);
    ok_->setGeometry(252, buttonY, 96, 24);
    cancel_->update();
    ok_->update();

    // Without a compositor the rounded corners are cut away rather than drawn black.
    KTCompositor::adaptWindow(this, QColor(250, 250, 250));
    DVCenterWindow(this, false);
    show();
    raise();
    activateWindow();
}

void KTConnectPanel::cancelPanel(QObject*) { close(); }

void KTConnectPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels with transparent ones; blending transparent over them
    // would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath panel;
    // The half-pixel inset puts the one-pixel outline on pixel centres, keeping its straight edges
    // sharp.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(250, 250, 250));
    fill.setColorAt(1, QColor(228, 228, 228));
    painter.fillPath(panel, fill);
    painter.setPen(QColor(150, 150, 150));
    painter.drawPath(panel);
}

void KTConnectPanel::mousePressEvent(QMouseEvent* event)
{
    // Pressing at (130, 120) with the panel at (100, 100) stores (30, 20); dragging to (150, 125)
    // then moves the panel to (120, 105).
    dragOffset_ = event->globalPosition().toPoint() - pos();
    event->accept();
}

void KTConnectPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
}
