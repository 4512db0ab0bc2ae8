/*
 * Draws a list of saved queries and hands the chosen one back to the filter bar. Clicks go through
 * clickAt, which sets selectedRow_; painting highlights that row, and openButton reads it to
 * choose between loading the query into the bar and asking the document to show it. Cancelling
 * also goes through the bar, so the list does not close itself. Painting and hit testing both
 * start row i at titleHeight + rowHeight * i, so a change to one needs the same change in the
 * other.
 */
#include "shell/bars/DVQueryOpenView.h"

#include "core/data/KTDocumentServices.h"
#include "core/data/KTSavedQuery.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryFilterView.h"
#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/WhiteButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

DVQueryOpenView::DVQueryOpenView(const QRect& frame, DVQueryFilterView* filterView, const KTList& queries,
                                 QWidget* parent)
    : QWidget(parent), filterView_(filterView), queries_(queries)
{
    setObjectName(QStringLiteral("openQueryList"));
    setProperty("flipped", true);
    setGeometry(frame);
    open_ = new WhiteButton(this);
    open_->setObjectName(QStringLiteral("openListOpenButton"));
    open_->setText(QStringLiteral("Open"));
    connect(open_, &QAbstractButton::clicked, this, &DVQueryOpenView::openButton);
    cancel_ = new WhiteButton(this);
    cancel_->setObjectName(QStringLiteral("openListCancelButton"));
    cancel_->setText(QStringLiteral("Cancel"));
    connect(cancel_, &QAbstractButton::clicked, this, &DVQueryOpenView::cancelButton);
    // Called only once both buttons exist, because placeButtons uses both pointers.
    placeButtons();
}

// Both buttons stay in the bottom strip at the right edge.
void DVQueryOpenView::placeButtons()
{
    const int ch = int(DVQueryFilterHeader::circleSize().height());
    const int y = height() - (ch + 3) + 2;
    // In a view 500 wide, Open spans x 435 to 495 and Cancel 370 to 430, with 5 points between
    // them and beside the edge.
    open_->setGeometry(width() - 60 - 5, y, 60, ch + 3);
    cancel_->setGeometry(open_->x() - 60 - 5, y, 60, ch + 3);
}

void DVQueryOpenView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void DVQueryOpenView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool key = isActiveWindow();
    const qreal W = width();
    const qreal H = height();
    DVQueryFilterHeader::drawStrip(p, QRectF(0, 0, W, titleHeight), key, true);
    const QFont bold = KTControlFont::boldSystem(13);
    const QFontMetricsF boldMetrics(bold);
    const qreal ty = 12 - boldMetrics.height() / 2;
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(QPointF(ty + 3, ty + boldMetrics.ascent()), QStringLiteral("Open Query"));

    const QColor base = key ? QColor::fromRgbF(0.898f, 0.925f, 0.973f) : QColor::fromRgbF(0.925f, 0.925f, 0.925f);
    const QColor alternate = key ? QColor::fromRgbF(0.808f, 0.867f, 0.976f) : QColor::fromRgbF(0.878f, 0.878f, 0.878f);
    const QColor selection = key ? QColor::fromRgbF(0.561f, 0.722f, 0.992f) : QColor::fromRgbF(0.776f, 0.776f, 0.776f);
    const qreal A = H - titleHeight - bottomHeight;
    // The extra stripe fills a partly visible last row: at H = 145 the area is 100 high, giving 1
    // + 5 stripes. The surplus runs under the bottom strip, which is therefore painted last.
    const int stripes = 1 + int(std::ceil(std::max<qreal>(0, A) / rowHeight));
    for (int i = 0; i < stripes; ++i) {
        const QRectF stripe(0, titleHeight + rowHeight * i, W, rowHeight);
        p.fillRect(stripe, base);
        if (i % 2 == 1)
            p.fillRect(stripe, alternate);
        if (i == selectedRow_)
            p.fillRect(stripe, selection);
    }
    const QFont small = KTControlFont::system(11);
    const QFontMetricsF metrics(small);
    p.setFont(small);
    p.setPen(Qt::black);
    const qreal th = metrics.height();
    for (int i = 0; i < queries_.count(); ++i) {
        // Centres the text line on the row's middle, 10 points below its top; drawText wants the
        // baseline, hence the added ascent.
        const qreal y = titleHeight + rowHeight * i + 10 - th / 2;
        p.drawText(QPointF(10 - th / 2 + 3, y + metrics.ascent()), queries_.dictAt(i).string(KTSavedQuery::Name));
    }
    DVQueryFilterHeader::drawStrip(p, QRectF(0, H - bottomHeight, W, bottomHeight), key, false);
}

void DVQueryOpenView::clickAt(const QPointF& point, int clickCount)
{
    // Clearing first makes a click outside the rows deselect. QRectF::contains includes the edges,
    // so y = 44 lies in both row 0 and row 1; the loop runs on and the later row wins.
    selectedRow_ = -1;
    for (int i = 0; i < queries_.count(); ++i)
        if (QRectF(0, titleHeight + rowHeight * i, width(), rowHeight).contains(point))
            selectedRow_ = i;
    update();
    if (clickCount == 2)
        openButton();
}

void DVQueryOpenView::mouseReleaseEvent(QMouseEvent* event)
{
    clickAt(event->position(), 1);
}

void DVQueryOpenView::mouseDoubleClickEvent(QMouseEvent* event)
{
    clickAt(event->position(), 2);
}

void DVQueryOpenView::openButton()
{
    if (selectedRow_ < 0 || selectedRow_ >= queries_.count() || !filterView_)
        return;
    const KTDict chosen = queries_.dictAt(selectedRow_);
    const QString T = chosen.string(KTSavedQuery::TableName);
    const KTDict shown = filterView_->dictionary();
    DVQueryFilterOwner* owner = filterView_->delegate();
    // The shown query's own table name counts first; the owner's name is used only when the query
    // has no such key.
    const QString B = shown.contains(KTSavedQuery::TableName) ? shown.string(KTSavedQuery::TableName)
                                                             : (owner ? owner->pureName() : QString());
    if (!T.isEmpty() && !B.isEmpty() && T == B) {
        filterView_->openQuery(chosen);
        return;
    }
    // The form flag and the document are fetched before cancelOpen, so nothing after that call
    // needs the bar or its owner.
    const bool inForm = owner && owner->isForm();
    KTDocumentServices* document = filterView_->documentServices();
    filterView_->cancelOpen();
    if (document)
        document->switchToQueryView(chosen.string(KTSavedQuery::Name), inForm);
}

void DVQueryOpenView::cancelButton()
{
    if (filterView_)
        filterView_->cancelOpen();
}
