/*
 * Builds and paints a title strip whose controls depend on the type given at construction, and
 * passes clicks on to the bar. Control positions and painted text are worked out separately from
 * the same font and image sizes, so a change to one calculation must be matched in the other. The
 * strip needs setSuperviewTo before its buttons do anything; until then, and once the bar is
 * destroyed, the actions return quietly. The all/any choice is kept in the bar's query record, not
 * here.
 */
#include "shell/bars/DVQueryFilterHeader.h"

#include "core/data/KTSavedQuery.h"
#include "shell/bars/DVQueryFilterView.h"
#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/KTControlImage.h"
#include "toolkit/controls/WhiteAddButton.h"
#include "toolkit/controls/WhiteButton.h"
#include "toolkit/controls/WhitePopUpButton.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
const QString kMain = QStringLiteral("Main");
const QString kParameters = QStringLiteral("Parameters");
}  // namespace

// Repeats paintEvent's title placement: the title starts at ty + 3, and "Match" follows 23 after
// its end. With H 30, a bold height of 16 and a title 80 wide, ty is 7, the title starts at 10 and
// "Match" at 113.
qreal DVQueryFilterHeader::matchX(qreal H)
{
    const QFontMetricsF bold(KTControlFont::boldSystem(13));
    const qreal ty = H / 2 - bold.height() / 2;
    return ty + 3 + bold.horizontalAdvance(QStringLiteral("Parameters")) + 23;
}

qreal DVQueryFilterHeader::matchWidth()
{
    return QFontMetricsF(KTControlFont::system(11)).horizontalAdvance(QStringLiteral("Match"));
}

QSizeF DVQueryFilterHeader::circleSize()
{
    const QSizeF size = KTControlImage::pointSize(KTControlImage::named(QStringLiteral("CircleButton")));
    // Without a usable image the layout still gets a real size, so the add button does not shrink
    // to nothing.
    return size.isEmpty() ? QSizeF(16, 16) : size;
}

// A type that is neither of the two constants gets no controls; their pointers stay null, which is
// why later methods test them.
DVQueryFilterHeader::DVQueryFilterHeader(const QRect& frame, const QString& type, QWidget* parent)
    : QWidget(parent), type_(type)
{
    setGeometry(frame);
    setProperty("flipped", true);
    const qreal W = frame.width();
    const qreal H = frame.height();
    const QSizeF c = circleSize();
    if (type_ == kParameters) {
        setObjectName(QStringLiteral("parametersHeader"));
        add_ = new WhiteAddButton(QRect(int(W - c.width() - bMargin), int(H / 2 - c.height() / 2), int(c.width()),
                                        int(c.height())),
                                  this);
        add_->setObjectName(QStringLiteral("addConditionButton"));
        connect(add_, &QAbstractButton::clicked, this, &DVQueryFilterHeader::addButton);
        // The pop-up sits in the gap after "Match", wherever the title's font puts that word.
        paramBoolean_ = new WhitePopUpButton(QRect(std::max(139, int(std::ceil(matchX(H) + matchWidth()))) + 4,
                                                   int(std::floor(H / 2 - c.height() / 2)), 50, 21),
                                             this);
        // The 139 is a lower limit for the end of "Match". If the word starts at 113 and is 30
        // wide, it ends at 143 and the pop-up starts at 147.
        paramBoolean_->setObjectName(QStringLiteral("paramBoolean"));
        paramBoolean_->addItem(QStringLiteral("all"));
        paramBoolean_->addItem(QStringLiteral("any"));
        // activated reports a person's choice only, so setting the pop-up from code in
        // setSuperviewTo does not alert the bar.
        connect(paramBoolean_, &QComboBox::activated, this,
                [this](int index) { paramBooleanChosen(paramBoolean_->itemText(index)); });
    } else if (type_ == kMain) {
        setObjectName(QStringLiteral("mainHeader"));
        const int y = int(H / 2 - c.height() / 2);
        const int h = int(c.height() + 3);
        save_ = new WhiteButton(QRect(int(W - 60 - bMargin), y, 60, h), this);
        save_->setObjectName(QStringLiteral("saveButton"));
        save_->setText(QStringLiteral("Save"));
        // renames_ is read at each click, so setQueryNameTitle can switch the action without
        // reconnecting the button.
        connect(save_, &QAbstractButton::clicked, this, [this] { renames_ ? renameButton() : saveButton(); });
        open_ = new WhiteButton(QRect(save_->x() - 60 - bMargin, y, 60, h), this);
        open_->setObjectName(QStringLiteral("openButton"));
        open_->setText(QStringLiteral("Open"));
        connect(open_, &QAbstractButton::clicked, this, &DVQueryFilterHeader::openButton);
    }
}

DVQueryFilterView* DVQueryFilterHeader::bar() const
{
    return bar_;
}

// Only the exact text "any" shows as any; whatever else is stored, such as the "ALL" written here
// as the default, shows as all. Writing the default does not alert the bar's delegate.
void DVQueryFilterHeader::setSuperviewTo(DVQueryFilterView* bar)
{
    bar_ = bar;
    if (!paramBoolean_ || !bar_)
        return;
    KTDict query = bar_->dictionary();
    if (query.isNull())
        return;
    if (query.contains(KTSavedQuery::ParameterBoolean)) {
        const bool any = query.string(KTSavedQuery::ParameterBoolean) == QLatin1String("any");
        paramBoolean_->setStringValue(any ? QStringLiteral("any") : QStringLiteral("all"));
    } else {
        paramBoolean_->setStringValue(QStringLiteral("all"));
        query.set(KTSavedQuery::ParameterBoolean, QStringLiteral("ALL"));
    }
}

void DVQueryFilterHeader::setQueryNameTitle(const QString& name)
{
    if (!save_)
        return;
    qTitle_ = name;
    const qreal tw = QFontMetricsF(KTControlFont::system(11)).horizontalAdvance(name);
    const qreal H = height();
    const QSizeF c = circleSize();
    const int y = int(H / 2 - c.height() / 2);
    const int h = int(c.height() + 3);
    // Leaves room for the outlined name at the right. With a width of 400 and a name 80 wide,
    // Rename spans 235 to 295 and the outline begins at 301.5.
    const int x = int(width() - bMargin - tw - 60 - 10 - bMargin - bMargin);
    save_->setGeometry(x, y, 60, h);
    open_->setGeometry(x - 60 - bMargin, y, 60, h);
    save_->setText(QStringLiteral("Rename"));
    renames_ = true;
    update();
}

void DVQueryFilterHeader::superviewSizeDidChange()
{
    if (!bar_)
        return;
    // Taken before the resize, since the shift of Save and Open is the difference of the two
    // widths. Their place also depends on the name's width, so shifting avoids measuring it again.
    const int oldWidth = width();
    resize(bar_->width(), height());
    const int dx = width() - oldWidth;
    if (add_)
        add_->move(int(width() - circleSize().width() - bMargin), add_->y());
    // Save and Open keep their distance from the right edge.
    for (QWidget* button : {static_cast<QWidget*>(save_), static_cast<QWidget*>(open_)})
        if (button)
            button->move(button->x() + dx, button->y());
}

void DVQueryFilterHeader::addButton()
{
    if (bar_)
        bar_->addParameterComponent();
}

void DVQueryFilterHeader::saveButton()
{
    if (bar_)
        bar_->save();
}

void DVQueryFilterHeader::renameButton()
{
    if (bar_)
        bar_->renameQuery();
}

void DVQueryFilterHeader::openButton()
{
    if (bar_)
        bar_->openQuery();
}

// The record is changed before the bar is alerted, so whoever reacts finds the new value in it.
void DVQueryFilterHeader::paramBooleanChosen(const QString& title)
{
    if (!bar_)
        return;
    KTDict query = bar_->dictionary();
    if (!query.isNull())
        query.set(KTSavedQuery::ParameterBoolean, title);
    bar_->alertDelegate();
}

void DVQueryFilterHeader::drawStrip(QPainter& p, const QRectF& r, bool key, bool darkLine)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    if (key) {
        gradient.setColorAt(0, QColor::fromRgbF(0.471f, 0.706f, 0.945f));
        gradient.setColorAt(1, QColor::fromRgbF(0.302f, 0.573f, 0.929f));
    } else {
        gradient.setColorAt(0, QColor::fromRgbF(0.773f, 0.773f, 0.773f));
        gradient.setColorAt(1, QColor::fromRgbF(0.636f, 0.636f, 0.636f));
    }
    p.fillRect(r, gradient);
    p.fillRect(QRectF(r.x(), r.y(), r.width(), 1), QColor::fromRgbF(1, 1, 1, 0.14f));
    if (darkLine)
        p.fillRect(QRectF(r.x(), r.bottom() - 1, r.width(), 1), QColor::fromRgbF(0, 0, 0, 0.12f));
}

void DVQueryFilterHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal W = width();
    const qreal H = height();
    drawStrip(p, QRectF(0, 0, W, H), isActiveWindow(), true);

    const QFont bold = KTControlFont::boldSystem(13);
    const QFontMetricsF boldMetrics(bold);
    const QString title = type_ == kMain ? QStringLiteral("Query") : QStringLiteral("Parameters");
    const qreal th = boldMetrics.height();
    const qreal ty = H / 2 - th / 2;
    const qreal tx = ty + 3;
    p.setPen(Qt::white);
    p.setFont(bold);
    p.drawText(QPointF(tx, ty + boldMetrics.ascent()), title);

    const QFont small = KTControlFont::system(11);
    const QFontMetricsF smallMetrics(small);
    p.setFont(small);
    if (type_ == kMain && !qTitle_.isEmpty()) {
        const qreal tw = smallMetrics.horizontalAdvance(qTitle_);
        const qreal nh = smallMetrics.height();
        // Must agree with setQueryNameTitle: at width 400 and a name 80 wide the text starts at
        // 308, and its outline runs from 301.5 to 393.5.
        const qreal x = W - tw - bMargin - 5 - 2;
        const qreal y = H / 2 - nh / 2;
        p.drawText(QPointF(x, y + smallMetrics.ascent()), qTitle_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 1));
        const qreal radius = std::floor(nh / 2);
        p.drawRoundedRect(QRectF(x - 6.5, y + 0.5, tw + 12, nh - 1), radius, radius);
    } else if (type_ == kParameters) {
        // "Match", the pop-up, "conditions".
        const qreal lh = smallMetrics.height();
        const qreal y = H / 2 - lh / 2 + 1 + smallMetrics.ascent();
        p.drawText(QPointF(matchX(H), y), QStringLiteral("Match"));
        // QRect::right() is one less than the true edge, hence the + 1; the 4 is the gap. A pop-up
        // at 147, 50 wide, puts the word at 201. The 58 is that width with a gap of 4 on both
        // sides.
        const qreal after = paramBoolean_ ? paramBoolean_->geometry().right() + 1 + 4 : matchX(H) + matchWidth() + 58;
        p.drawText(QPointF(after, y), QStringLiteral("conditions"));
    }
}

void DVQueryFilterHeader::mousePressEvent(QMouseEvent* event)
{
    // An accepted press does not travel on to the parent widget.
    event->accept();  // the strip's background is not the bar's
}

void DVQueryFilterHeader::changeEvent(QEvent* event)
{
    // The gradient follows isActiveWindow(), so the strip must be repainted when the window gains
    // or loses activation.
    if (event->type() == QEvent::ActivationChange)
        update();
    QWidget::changeEvent(event);
}
