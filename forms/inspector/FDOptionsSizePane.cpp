/*
 * Shows the frames and autoresizing masks of the selected controls and writes edits back to them.
 * selectionDidChange fills fields and toggles from the controls; positionOrSize and
 * springsAndStruts go the other way. Both take the canvas's state before touching a control and
 * pass it to registerChange afterwards. A control's frame is 4 points larger on each side than the
 * rectangle shown, so every number is converted in both directions.
 */
#include "forms/inspector/FDOptionsSizePane.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/FDFieldNumber.h"
#include "forms/inspector/FDOptionsSpringStrut.h"
#include "platform/KTImage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <array>
#include <cmath>

namespace {

constexpr int kMargin = 4;
// The same index picks the toggle, its bit here and its place in the constructor, so the three
// orders must change together.
constexpr int kBits[6] = {8, 32, 1, 4, 2, 16};  // in the order of the Toggle enum

// The box picture behind the toggles.
class FDSizeSpringStrutContainerView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPixmap bg = KTImage::named(QStringLiteral("SizeBoxBG"));
        const QPixmap box = KTImage::named(QStringLiteral("SizeBox"));
        // Either picture may be missing on its own; plain colours then stand in for it.
        if (!bg.isNull())
            p.drawPixmap(0, 0, bg);
        else
            p.fillRect(rect(), QColor(230, 232, 236));
        if (!box.isNull()) {
            p.drawPixmap(int(std::round(width() / 2.0 - box.width() / 2.0)),
                         int(std::round(height() / 2.0 - box.height() / 2.0)), box);
        } else {
            // In the 100-point box this is a square of 40 with 30 points around it, the length of
            // the four outer toggles.
            const QRect inner(30, 30, width() - 60, height() - 60);
            p.fillRect(inner, QColor(120, 140, 170));
            p.setPen(QColor(60, 70, 90));
            p.drawRect(inner.adjusted(0, 0, -1, -1));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

}  // namespace

FDOptionsSizePane::FDOptionsSizePane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FDOptionsSizePane"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    const char* names[6] = {"Left:", "Top:", "Right:", "Bottom:", "Width:", "Height:"};
    // The index is grid row and Field value at once, so the names must keep the order of the Field
    // enum.
    for (int i = 0; i < 6; ++i) {
        fields_[i] = new QLineEdit(this);
        fields_[i]->setAlignment(Qt::AlignRight);
        fields_[i]->setMaximumWidth(56);
        grid->addWidget(new QLabel(tr(names[i]), this), i, 0);
        grid->addWidget(fields_[i], i, 1);
        const Field f = Field(i);
        connect(fields_[i], &QLineEdit::editingFinished, this, [this, f] { positionOrSize(f); });
    }
    row->addLayout(grid);

    auto* box = new FDSizeSpringStrutContainerView(this);
    box->setFixedSize(100, 100);
    row->addWidget(box, 0, Qt::AlignTop);
    const QRect places[6] = {
        QRect(45, 0, 10, 30),   // top: vertical, outside
        QRect(45, 70, 10, 30),  // bottom
        QRect(0, 45, 30, 10),   // left: horizontal, outside
        QRect(70, 45, 30, 10),  // right
        QRect(32, 45, 36, 10),  // width: horizontal, inside
        QRect(45, 32, 10, 36),  // height: vertical, inside
    };
    for (int i = 0; i < 6; ++i) {
        toggles_[i] = new FDOptionsSpringStrut(box);
        toggles_[i]->setGeometry(places[i]);
        toggles_[i]->setBit(kBits[i]);
        // The action is passed as a name, so renaming the method means changing this string too.
        toggles_[i]->setTarget(this, "springsAndStruts");
    }
    toggles_[LeftSprut]->setHorizontal(true);
    toggles_[RightSprut]->setHorizontal(true);
    toggles_[WidthSprut]->setHorizontal(true);
    toggles_[WidthSprut]->setInside(true);
    toggles_[HeightSprut]->setInside(true);
    // The width and height toggles cross in the square from 45 to 55; raising this one decides
    // which of them gets a click there.
    toggles_[WidthSprut]->raise();
    // Starts in the empty state: fields blank and disabled, toggles off.
    selectionDidChange({});
}

// A frame at (10, 10) of 108 x 38 is shown as (14, 14) of 100 x 30.
QRect FDOptionsSizePane::shownRect(const FDControl* control)
{
    return control->geometry().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void FDOptionsSizePane::selectionDidChange(const QList<FDControl*>& selection)
{
    // Without a canvas the pane acts as if nothing were selected, because right and bottom are
    // measured from the canvas's size.
    const bool any = !selection.isEmpty() && canvas_;
    for (int i = 0; i < 6; ++i) {
        fields_[i]->setEnabled(any);
        fields_[i]->clear();
        // This also switches the toggle off, so the real states can be set only after this loop.
        toggles_[i]->setEnabled(any);
    }
    update();
    if (!any)
        return;
    const int cw = canvas_->width(), ch = canvas_->height();
    // The results follow the Field order. With a canvas 400 wide, x 14 and width 100, right is 400
    // - 14 - 100 = 286.
    auto values = [cw, ch](const QRect& g) {
        return std::array<int, 6>{g.x(), g.y(), cw - g.x() - g.width(), ch - g.y() - g.height(), g.width(), g.height()};
    };
    if (selection.size() == 1) {
        const QRect r = shownRect(selection.first());
        const auto v = values(r);
        for (int i = 0; i < 6; ++i)
            fields_[i]->setText(QString::number(v[i]));
    } else {
        // Raw frames are enough for the comparison because the margin is the same for every
        // control; it is applied once, when the text is set.
        const auto first = values(selection.first()->geometry());
        for (int i = 0; i < 6; ++i) {
            bool agree = true;
            for (FDControl* c : selection)
                agree = agree && values(c->geometry())[i] == first[i];
            // Distances to an edge grow by one margin, sizes shrink by two: a raw left of 10 shows
            // 14, a raw width of 108 shows 100. A field whose values differ stays blank.
            if (agree)
                fields_[i]->setText(QString::number(i < 4 ? first[i] + kMargin : first[i] - 2 * kMargin));
        }
    }
    // Counts the controls that have the bit: none gives Off, all give On, anything between, such
    // as 2 of 3, gives Mixed.
    for (int t = 0; t < 6; ++t) {
        int set = 0;
        for (FDControl* c : selection)
            set += (c->autoresizingMask() & kBits[t]) ? 1 : 0;
        toggles_[t]->setOn(set == 0 ? FDOptionsSpringStrut::Off
                                    : (set == int(selection.size()) ? FDOptionsSpringStrut::On : FDOptionsSpringStrut::Mixed));
    }
}

void FDOptionsSizePane::positionOrSize(Field f)
{
    // A blank field is what disagreeing controls show, so finishing one must not write anything to
    // them.
    if (!canvas_ || canvas_->selection().isEmpty() || fields_[f]->text().isEmpty())
        return;
    const std::optional<int> typed = FDFieldNumber::readCoordinate(fields_[f]->text());
    if (!typed) {
        // Not a number: show the controls as they are.
        selectionDidChange(canvas_->selection());
        return;
    }
    const int v = *typed;
    const int cw = canvas_->width(), ch = canvas_->height();
    // Must be taken before the loop, since it is the state the change is registered against.
    const FDCanvas::State before = canvas_->state(canvas_->selection());
    for (FDControl* c : canvas_->selection()) {
        QRect g = c->geometry();
        switch (f) {
        case Left: g.moveLeft(v - kMargin); break;
        case Top: g.moveTop(v - kMargin); break;
        // Right and bottom move the control and keep its size. With a canvas 400 wide, a frame of
        // 108 and 286 typed, x becomes 400 - 108 - 286 + 4 = 10.
        case Right: g.moveLeft(cw - g.width() - v + kMargin); break;
        case Bottom: g.moveTop(ch - g.height() - v + kMargin); break;
        case Width: g.setWidth(v + 2 * kMargin); break;
        case Height: g.setHeight(v + 2 * kMargin); break;
        }
        // The smallest frame side is 9, which shows as 1. A typed width of 0 gives 8 here and is
        // raised to 9.
        g.setWidth(std::max(g.width(), 2 * kMargin + 1));
        g.setHeight(std::max(g.height(), 2 * kMargin + 1));
        c->setGeometry(g);
    }
    // Refills all the fields, as one edit changes others too (a new left also changes right) and
    // the typed size may have been raised.
    selectionDidChange(canvas_->selection());
    canvas_->registerChange(before);
}

void FDOptionsSizePane::springsAndStruts(QObject* sender)
{
    auto* toggle = qobject_cast<FDOptionsSpringStrut*>(sender);
    if (!toggle || !canvas_ || canvas_->selection().isEmpty())
        return;
    // Only the clicked toggle's bit changes; the others keep each control's own setting, so a
    // mixed toggle that was not clicked stays mixed.
    const int bit = toggle->bit();
    // The toggle has already flipped when it sends its action, so this is the new state. A click
    // on a mixed toggle turns it off, which clears the bit in every selected control.
    const bool on = toggle->on() != FDOptionsSpringStrut::Off;
    const FDCanvas::State before = canvas_->state(canvas_->selection());
    for (FDControl* c : canvas_->selection())
        c->setAutoresizingMask(on ? (c->autoresizingMask() | bit) : (c->autoresizingMask() & ~bit));
    canvas_->registerChange(before);
}
