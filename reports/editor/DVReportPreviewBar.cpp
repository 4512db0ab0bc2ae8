/*
 * Paints a progress strip whose look depends on two stored values, the progress and the text.
 * paintEvent() passes the progress through three static functions for the fill's width, the fill's
 * opacity and the text's opacity, and each of them clamps it first, so setProgress() may store any
 * number. The Cancel button is in no layout; its place is worked out again on a resize and
 * whenever it is shown or hidden.
 */
#include "reports/editor/DVReportPreviewBar.h"

#include "platform/KTNamedImage.h"

#include <QFontDatabase>
#include <QPainter>
#include <QToolButton>
#include <cmath>

DVReportPreviewBar::DVReportPreviewBar(QWidget* parent) : QWidget(parent), text_(evaluatingText())
{
    cancel_ = new QToolButton(this);
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setAutoRaise(true);
    // Clicking Cancel leaves the keyboard focus where it was.
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->hide();
    connect(cancel_, &QToolButton::clicked, this, &DVReportPreviewBar::cancelRequested);
}

void DVReportPreviewBar::setCancelShown(bool shown)
{
    cancel_->setVisible(shown);
    placeCancelButton();
}

void DVReportPreviewBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCancelButton();
}

void DVReportPreviewBar::placeCancelButton()
{
    // The button is never taller than the bar. In a bar 400 wide and 20 high, a hint of 50 by 24
    // becomes 50 by 20 at x 346, y 0.
    const QSize size(cancel_->sizeHint().width(), qMin(cancel_->sizeHint().height(), height()));
    cancel_->setGeometry(width() - size.width() - 4, (height() - size.height()) / 2, size.width(), size.height());
}

QString DVReportPreviewBar::layingOutText()
{
    return QStringLiteral("Laying Out Pages...");
}

QString DVReportPreviewBar::readingText()
{
    return QStringLiteral("Reading the Report...");
}

QString DVReportPreviewBar::printingText()
{
    return QStringLiteral("Printing...");
}

QString DVReportPreviewBar::evaluatingText()
{
    return QStringLiteral("Evaluating Formulas...");
}

QString DVReportPreviewBar::previewText()
{
    return QStringLiteral("This is a preview of your report.");
}

static double clampedProgress(double p)
{
    // NaN and both infinities count as no progress; NaN would otherwise pass through the clamp and
    // reach lround().
    if (!std::isfinite(p))
        return 0.0;
    return std::clamp(p, 0.0, 1.0);
}

int DVReportPreviewBar::filledWidth(double p, double width)
{
    // Rounds to the nearest pixel: half of 301 is 150.5 and fills 151.
    return int(std::lround(clampedProgress(p) * width));
}

double DVReportPreviewBar::fillOpacity(double p)
{
    return 0.5 + 0.5 * clampedProgress(p);
}

double DVReportPreviewBar::textOpacity(double p)
{
    p = clampedProgress(p);
    if (p <= 0.0)
        return 0.0;
    // The text fades in on a logarithmic curve: 0.75 at full progress, about 0.45 at half, and
    // nothing below about 0.18, where the sum turns negative.
    const double alpha = 1.0 + std::log10(p) - 0.25;
    return alpha < 0.0 ? 0.0 : alpha;
}

void DVReportPreviewBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF b = rect();
    KTNamedImage::draw(painter, QStringLiteral("MailMergePreviewBar_Unselected"), b);
    painter.setOpacity(fillOpacity(p_));
    KTNamedImage::draw(painter, QStringLiteral("MailMergePreviewBar_Selected"),
                       QRectF(b.x(), b.y(), filledWidth(p_, b.width()), b.height()));
    // The text's alpha goes into the pen colour, so the painter's own opacity must be back at 1 or
    // the text would be faded twice.
    painter.setOpacity(1.0);
    const double alpha = textOpacity(p_);
    if (alpha <= 0.0 || text_.isEmpty())
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(13.0);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text_);
    const double textHeight = metrics.height();
    // Centred, 2 points above the middle (the origin is measured from the bottom edge).
    const QRectF textRect((b.width() - textWidth) / 2, (b.height() - textHeight) / 2 - 2, textWidth, textHeight);
    painter.setPen(QColor::fromRgbF(0.0f, 0.133f, 0.371f, float(alpha)));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text_);
}
