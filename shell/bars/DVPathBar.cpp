/*
 * Paints one crumb per tab of a QTabWidget and turns clicks into tab changes. Painting is also the
 * layout step: paintEvent records xCoords_ and widths_ and refills chevMenu_, and mousePressEvent
 * and chevMenu() work from what the last painting left there. Both choose a tab through
 * selectItem(), which raises override_ so that the currentChanged signal it causes is not taken
 * for a selection by other code. A selection from elsewhere goes on to the target in
 * tabViewDidSelectTabViewItem().
 */
#include "shell/bars/DVPathBar.h"

#include "platform/KTNamedImage.h"
#include "platform/KTTargetAction.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <cmath>

DVPathBar::DVPathBar(QWidget* parent)
    : QWidget(parent), chevMenu_(new QMenu(QStringLiteral("More Items"), this))
{
}

DVPathBar::~DVPathBar() = default;

QFont DVPathBar::labelFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

void DVPathBar::setTabView(QTabWidget* tabView)
{
    // Without this the former tab view would go on reporting its selections here. tabView_ is a
    // QPointer, so a tab view deleted in the meantime reads as null and is skipped.
    if (tabView_)
        disconnect(tabView_, nullptr, this, nullptr);
    tabView_ = tabView;
    if (tabView_)
        connect(tabView_, &QTabWidget::currentChanged, this, &DVPathBar::tabViewDidSelectTabViewItem);
    ensurePositions();
    update();
}

// Every tab has its positions; the lists grow to the largest tab count seen and no further.
void DVPathBar::ensurePositions()
{
    const int count = tabView_ ? tabView_->count() : 0;
    while (xCoords_.size() < count)
        xCoords_.append(0.0);
    while (widths_.size() < count)
        widths_.append(0.0);
}

void DVPathBar::refreshNumItems()
{
    // repaint() and not update(): a visible bar is drawn before this returns, so the recorded
    // positions and the overflow menu already match the new tabs.
    ensurePositions();
    repaint();
}

void DVPathBar::selectItem(int index)
{
    // The place left may close (a list of linked records goes when the person goes back): what
    // is typed there is stored first, and a text its field refuses keeps the person there, the
    // text where it was typed and the field's words beside it.
    if (QWidget* page = tabView_->currentWidget();
        page && index != tabView_->currentIndex() && !KTRefusalTip::bringInEditsWithin(page)) {
        update();
        return;
    }
    // setCurrentIndex() emits currentChanged before it returns, and the slot clears the flag. If
    // the index is already current nothing is emitted, so the flag is cleared here as well; left
    // set, it would swallow the next selection made by other code.
    override_ = true;
    tabView_->setCurrentIndex(index);
    override_ = false;
}

void DVPathBar::chevMenu(QAction* item)
{
    if (!tabView_)
        return;
    const QList<QAction*> items = chevMenu_->actions();
    const int b = int(items.indexOf(item));
    if (b < 0)
        return;
    // The menu holds the last items.size() tabs, so b is counted from the end: with 5 tabs and 2
    // items the first item gives 5 + 0 - 2 = 3. The range check covers tabs removed since the menu
    // was filled.
    const int index = tabView_->count() + b - int(items.size());
    if (index >= 0 && index < tabView_->count())
        selectItem(index);
    update();
}

void DVPathBar::tabViewDidSelectTabViewItem(int)
{
    if (override_) {
        override_ = false;
        return;
    }
    if (KTTargetAction::answers(target_, action_, 1))
        KTTargetAction::send(target_, action_, this);
    update();
}

void DVPathBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal W = width();
    const qreal H = height();

    // The background, its left part the width of the redrawn area stretched over its own width.
    const QImage background = KTNamedImage::image(QStringLiteral("SB2Background"));
    const QSizeF size = KTNamedImage::size(background);
    KTNamedImage::draw(painter, background, QRectF(0, H - size.height(), size.width(), size.height()),
                       QRectF(0, 0, event->rect().width(), size.height()));

    // Emptied before the early return, so a bar without a tab view keeps no items or images of an
    // earlier drawing.
    chevMenu_->clear();
    placedImages_.clear();
    if (!tabView_)
        return;
    ensurePositions();

    // Images sit on the bottom edge.
    auto composite = [&](const QString& name, qreal x) {
        placedImages_.append({name, x});
        const QSizeF size = KTNamedImage::size(name);
        KTNamedImage::composite(painter, name, QPointF(x, H - size.height()));
    };
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());

    const int count = tabView_->count();
    qreal x = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            composite(QStringLiteral("SB2ExtremeLeft"), 0);
        const qreal leadIn = i == 0 ? 12 : 5;
        x += leadIn;
        const qreal start = x;
        xCoords_[i] = x;

        const QString label = tabView_->tabText(i);
        const bool selected = tabView_->currentIndex() == i;
        const qreal lw = metrics.horizontalAdvance(label);
        const bool last = i == count - 1;

        // The joint goes where the previous crumb's label part ended: 17 is that crumb's trailing
        // 12 plus this one's lead-in of 5. The image is picked by position, for the last crumb
        // when it fits, and not by which tab is current.
        if (i > 0) {
            if (last && x + lw + 6 <= W)
                composite(QStringLiteral("SB2NormalToSelected"), x - 17);
            else
                composite(QStringLiteral("SB2NormalToNormal"), x - 17);
        }

        // The first label that does not fit ends the drawing; its tab and those after it go into
        // the menu. The recorded width of lw + 18 reaches past W, which is how mousePressEvent
        // knows the chevron: with W 200, x 160 and lw 50 the crumb ends at 228.
        if (x + lw + 6 > W) {
            widths_[i] = lw + 18;
            const qreal cw = KTNamedImage::size(QStringLiteral("SB2Chevrons")).width();
            composite(QStringLiteral("SB2Chevrons"), (x - leadIn) + (W - x) / 2 - cw / 2);
            for (int j = i; j < count; ++j) {
                QAction* item = chevMenu_->addAction(tabView_->tabText(j));
                connect(item, &QAction::triggered, this, [this, item] { chevMenu(item); });
                if (j == count - 1) {
                    item->setCheckable(true);
                    item->setChecked(true);
                    item->setEnabled(false);
                }
            }
            return;
        }

        QColor textColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
        if (selected) {
            textColor = QColor::fromRgbF(1, 1, 1, 1);
            const QImage highlight = KTNamedImage::image(QStringLiteral("SB2BackgroundSelected"));
            if (!highlight.isNull())
                KTNamedImage::draw(painter, highlight, QRectF(x - leadIn, H - 23, lw + leadIn + 6, 23),
                                   QRectF(0, 0, 1, 23));
        }
        const qreal lh = metrics.height();
        const qreal textX = std::round(x);
        const qreal textBottomUp = std::round(H / 2 - lh / 2);
        painter.setPen(textColor);
        painter.drawText(QRectF(textX, H - textBottomUp - lh, lw + 2, lh), Qt::AlignLeft | Qt::AlignTop, label);

        // For a first label 40 wide, x goes from 12 to 58 and then 70, so the recorded width is
        // 58; the next label starts at 75 and its joint is drawn at 58.
        x += lw + 6;
        if (last)
            composite(QStringLiteral("SB2ExtremeRight"), x);
        x += 12;
        widths_[i] = x - start;
    }
}

void DVPathBar::mousePressEvent(QMouseEvent* event)
{
    if (!tabView_)
        return;
    const QPointF point = event->position();
    const qreal W = width();
    for (int i = 0; i < tabView_->count(); ++i) {
        if (i >= xCoords_.size() || i >= widths_.size())
            break;  // a tab added without a refresh has no crumb yet
        if (xCoords_[i] + widths_[i] > W) {
            chevMenu_->popup(event->globalPosition().toPoint());
            break;
        }
        if (QRectF(xCoords_[i], 0, widths_[i], height()).contains(point))
            selectItem(i);
    }
    update();
}
