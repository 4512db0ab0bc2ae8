/*
 * Draws a row of joined segments, each showing the current text of a hidden QComboBox that holds
 * its options and choice. setOptions() adds, refills or cuts off segments; paintEvent lays them
 * out and records the span of each middle part, and mousePressEvent tests clicks against those
 * spans. A hit opens a menu built from the combo box, and a choice there runs through
 * menuReturned(), which sends the action. Widths are wanted in actualWidth() but shared out in
 * paintEvent, which may shorten titles.
 */
#include "shell/bars/DVPathSelector.h"

#include "platform/KTNamedImage.h"
#include "platform/KTTargetAction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
const QString leftEndCap = QStringLiteral("PSLeftSide");
const QString rightEndCap = QStringLiteral("PSRightSide");
const QString socketArrow = QStringLiteral("PSSocket");
const QString plugArrow = QStringLiteral("PSPlug");
const QString middleSeg = QStringLiteral("PSMiddle");
}  // namespace

// menuWindow_ is the parent of the combo boxes, so they are destroyed with it; inlineButtons_ only
// points to them.
DVPathSelector::DVPathSelector(QWidget* parent)
    : QWidget(parent)
{
    // The holder of the segments' pop-up buttons: never shown.
    menuWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    menuWindow_->setGeometry(300, 300, 150, 150);
}

DVPathSelector::~DVPathSelector() = default;

QFont DVPathSelector::titleFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    return font;
}

QSize DVPathSelector::sizeHint() const
{
    const QSizeF middle = KTNamedImage::size(middleSeg);
    return {int(std::ceil(actualWidth())), middle.isEmpty() ? 22 : int(middle.height())};
}

QComboBox* DVPathSelector::segment(int index) const
{
    return index >= 0 && index < inlineButtons_.size() ? inlineButtons_.at(index) : nullptr;
}

QString DVPathSelector::chosenTitle(int index) const
{
    QComboBox* button = segment(index);
    return button ? button->currentText() : QString();
}

void DVPathSelector::setOptions(const std::optional<QStringList>& options, int index)
{
    // No options: segments are deleted from the end until index of them are left, so 4 segments
    // and index 1 leave one. A negative index removes nothing.
    if (!options) {
        while (index >= 0 && inlineButtons_.size() > index)
            delete inlineButtons_.takeLast();
        update();
        return;
    }
    QComboBox* button = segment(index);
    // An index that names no segment appends exactly one, at the end: with 2 segments, index 7
    // creates segment 2.
    if (!button) {
        const int k = int(inlineButtons_.size());
        button = new QComboBox(menuWindow_.get());
        button->setGeometry(3, 26 * k + 3, menuWindow_->width() - 6, 22);
        QFont mini = button->font();
        mini.setPointSizeF(9);
        button->setFont(mini);
        inlineButtons_.append(button);
        // paintEvent writes both lists at every segment's index, so they must not be shorter than
        // inlineButtons_. Removing segments leaves them longer, which does no harm to that.
        xCoords_.append(0.0);
        widths_.append(0.0);
    }
    button->clear();
    button->addItems(*options);
    button->setCurrentIndex(options->isEmpty() ? -1 : 0);
    update();
}

void DVPathSelector::setSelectedTitle(const QString& title, int index)
{
    if (QComboBox* button = segment(index)) {
        // A title not in the list gives -1, which leaves the segment with no choice and an empty
        // text.
        button->setCurrentIndex(button->findText(title));
        update();
    }
}

QString DVPathSelector::selectedTitleAtIndex(int index) const
{
    return chosenTitle(index);
}

QStringList DVPathSelector::optionsAtIndex(int index) const
{
    QStringList titles;
    if (QComboBox* button = segment(index)) {
        for (int i = 0; i < button->count(); ++i)
            titles.append(button->itemText(i));
    }
    return titles;
}

QFont DVPathSelector::defaultTextFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    return font;
}

// Adds the end caps, the full titles and, for each of the n - 1 joints, a plug and a socket that
// overlaps it by 4. With caps of 10, a plug and socket of 12 each and titles of 50 and 70, that is
// 10 + 50 + 12 + 8 + 70 + 10 = 160.
qreal DVPathSelector::actualWidth() const
{
    const QFontMetricsF metrics(defaultTextFont());
    const qreal socket = KTNamedImage::size(socketArrow).width();
    const qreal plug = KTNamedImage::size(plugArrow).width();
    qreal width = KTNamedImage::size(leftEndCap).width();
    const int n = numberOfSegments();
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            width += socket - 4;
        width += metrics.horizontalAdvance(chosenTitle(i));
        if (i < n - 1)
            width += plug;
    }
    return width + KTNamedImage::size(rightEndCap).width();
}

qreal DVPathSelector::sizeWidthToFit()
{
    const qreal width = actualWidth();
    resize(int(std::ceil(width)), height());
    repaint();
    return width;
}

void DVPathSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal W = width();
    const qreal H = height();
    const int n = numberOfSegments();
    auto composite = [&](const QString& name, qreal x) {
        KTNamedImage::composite(painter, name, QPointF(x, H - KTNamedImage::size(name).height()));
    };
    const QSizeF left = KTNamedImage::size(leftEndCap);
    const QSizeF right = KTNamedImage::size(rightEndCap);
    const QSizeF socket = KTNamedImage::size(socketArrow);
    const QSizeF plug = KTNamedImage::size(plugArrow);
    const QSizeF middle = KTNamedImage::size(middleSeg);

    composite(leftEndCap, 0);
    qreal m = 2;
    // Each title may take at most an equal share of what caps and arrows leave, and at least 2.
    // With W 300, caps of 10, socket and plug 20 together and two segments, m is (300 - 20 - 20) /
    // 2 = 130.
    if (n > 0)
        m = qMax<qreal>(2, (W - left.width() - right.width() - (n - 1) * (socket.width() + plug.width())) / n);

    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetricsF metrics(titleFont());
    qreal x = left.width();
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            composite(socketArrow, x - 4);
            x += socket.width() - 4;
        }
        const QString title = chosenTitle(i);
        // A title shorter than its share takes only its own width; the rest is not passed on to
        // longer titles, and the right cap follows straight after the last segment.
        const qreal s = qMin(metrics.horizontalAdvance(title), m);
        KTNamedImage::draw(painter, middleSeg, QRectF(x, H - middle.height(), s, middle.height()));
        xCoords_[i] = x;
        widths_[i] = s;
        const qreal titleLeft = std::trunc(x);
        x += s;
        if (i < n - 1) {
            composite(plugArrow, x);
            x += plug.width();
        }
        const qreal th = metrics.height();
        const QString shown = metrics.elidedText(title, Qt::ElideRight, s);
        painter.drawText(QRectF(titleLeft, H - 1 - th, s + 1, th), Qt::AlignLeft | Qt::AlignTop, shown);
    }
    composite(rightEndCap, x);
}

void DVPathSelector::mousePressEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    // Only the middle parts respond, not arrows or caps. A new segment has width 0 until it is
    // painted, and an empty rectangle contains no point.
    for (int i = 0; i < numberOfSegments() && i < xCoords_.size(); ++i) {
        if (!QRectF(xCoords_[i], 0, widths_[i], height()).contains(point))
            continue;
        menuIndex_ = i;
        QComboBox* button = inlineButtons_.at(i);
        // The segment's options as a menu, its chosen one checked.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int j = 0; j < button->count(); ++j) {
            QAction* item = menu->addAction(button->itemText(j));
            item->setCheckable(true);
            item->setChecked(j == button->currentIndex());
            // popup() does not wait for a choice, so setOptions() may have deleted the combo box
            // by the time an item is triggered. The pointer is looked up in the list before it is
            // used.
            connect(item, &QAction::triggered, this, [this, button, j] {
                if (!inlineButtons_.contains(button))
                    return;
                button->setCurrentIndex(j);
                menuReturned(button);
            });
        }
        openMenu_ = menu;
        menu->popup(event->globalPosition().toPoint());
        return;
    }
}

void DVPathSelector::menuReturned(QComboBox* button)
{
    if (QComboBox* chosen = segment(menuIndex_)) {
        const QString title = button ? button->currentText() : QString();
        chosen->setCurrentIndex(chosen->findText(title));
        if (KTTargetAction::answers(target_, action_, 2))
            KTTargetAction::send(target_, action_, this, menuIndex_);
    }
    // Reset only after the action is sent, so that the receiver can still ask menuIndex() which
    // segment was chosen from.
    menuIndex_ = -1;
    update();
}
