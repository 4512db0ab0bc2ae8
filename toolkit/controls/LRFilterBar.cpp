/*
 * Lays titles out from left to right as checkable buttons and turns those that would reach the
 * space kept for the overflow button into checkable menu items. Both kinds are stored as Member
 * records in segment lists, so the selection code need not care where a member ended up. Clicks on
 * either kind go to performActionForButton, which settles the segment's states before it sends the
 * action. A size change discards the members, runs the remembered titles through fill again and
 * carries the selection over by title.
 */
#include "toolkit/controls/LRFilterBar.h"

#include "platform/KTNamedImage.h"
#include "platform/KTTargetAction.h"
#include "toolkit/controls/LRFilterButton.h"
#include "toolkit/controls/LROverflowButton.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>

namespace {

const QString dividerTitle = QStringLiteral("DIVIDER");

// The divider closing a segment: a borderless button showing its image.
class DividerButton : public QAbstractButton {
public:
    explicit DividerButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        const QSizeF size = KTNamedImage::size(QStringLiteral("OverflowDivider.png"));
        resize(size.isEmpty() ? QSize(1, 1) : size.toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        KTNamedImage::composite(painter, QStringLiteral("OverflowDivider.png"), QPointF(0, 0));
    }
};

}  // namespace

QString LRFilterBar::Member::title() const
{
    if (isDivider)
        return {};
    if (view)
        return view->text();
    if (item)
        return item->text();
    return {};
}

bool LRFilterBar::Member::isOn() const
{
    if (isDivider)
        return false;
    if (view)
        return view->isChecked();
    return item && item->isChecked();
}

// setChecked emits neither clicked nor triggered, so setting a state here cannot lead back into
// performActionForButton.
void LRFilterBar::Member::setOn(bool on) const
{
    if (isDivider)
        return;
    if (view)
        view->setChecked(on);
    else if (item)
        item->setChecked(on);
}

LRFilterBar::LRFilterBar(QWidget* parent)
    : QWidget(parent)
{
    // Made before any item, as limit() reads its width even while it is hidden. The first segment
    // is opened here because the add methods append to last().
    overflowButton_ = new LROverflowButton(this);
    overflowButton_->hide();
    buttonsDictionary_.append(Segment());
}

LRFilterBar::~LRFilterBar() = default;

QColor LRFilterBar::topColor()
{
    return QColor::fromRgbF(0.596f, 0.631f, 0.690f, 1.0f);
}

QColor LRFilterBar::bottomColor()
{
    return QColor::fromRgbF(0.678f, 0.718f, 0.765f, 1.0f);
}

bool LRFilterBar::isOverflowing() const
{
    return overflowMenu_ != nullptr;
}

// The overflow button's width is held back even when nothing overflows: a bar 300 wide with a
// button 14 wide gives 286.
int LRFilterBar::limit() const
{
    return width() - overflowButton_->width();
}

// For a bar 25 high and an item of 14, the lower gap is 11 / 2 = 5 and the top is 25 - 5 - 14 = 6,
// so an odd pixel goes above the item.
int LRFilterBar::centredY(int itemHeight) const
{
    // Centred with whole-number halves; measured from the bottom edge, then turned into a top.
    const int fromBottom = (height() - itemHeight) / 2;
    return height() - fromBottom - itemHeight;
}

void LRFilterBar::addItemsWithTitles(const QStringList& titles, const QByteArray& selector, QObject* sender)
{
    fill(titles, selector, sender);
    for (const Segment& segment : std::as_const(buttonsDictionary_)) {
        for (const Member& member : segment) {
            if (!member.isDivider) {
                member.setOn(true);
                break;
            }
        }
    }
}

void LRFilterBar::fill(const QStringList& titles, const QByteArray& selector, QObject* sender)
{
    for (const QString& title : titles) {
        if (title == dividerTitle)
            addDivider();
        else
            addButtonWithTitle(title);
    }
    // Only the first list is kept; when a relayout passes the kept fields back in, they are not
    // assigned again.
    if (!remembered_) {
        remembered_ = true;
        originalArray_ = titles;
        originalSelector_ = selector;
        originalSender_ = sender;
    }
}

void LRFilterBar::addButtonWithTitle(const QString& title)
{
    auto* button = new LRFilterButton(title, this);
    button->sizeToFit();
    button->move(buttonX_, centredY(button->height()));
    // Advanced before the test and left so when the button does not fit, which sends the later
    // items of this layout to the menu too and keeps their order. With a limit of 286, a button 60
    // wide at 5 moves this to 67 and stays; one at 225 moves it to 287 and overflows.
    buttonX_ = button->width() + 2 + buttonX_;
    if (limit() > buttonX_) {
        button->setShowsBorderOnlyWhileMouseInside(true);
        connect(button, &QAbstractButton::clicked, this, [this, button] { performActionForButton(button); });
        // A child made while its parent is already visible stays hidden until it is shown.
        button->show();
        buttonsDictionary_.last().append(Member{button, nullptr, false});
        return;
    }
    delete button;
    if (!overflowMenu_)
        createOverflowMenu();
    QAction* item = overflowMenu_->addAction(title);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] { performActionForButton(item); });
    buttonsDictionary_.last().append(Member{nullptr, item, false});
}

void LRFilterBar::addDivider()
{
    if (limit() > buttonX_) {
        buttonX_ += 3;
        auto* divider = new DividerButton(this);
        divider->move(buttonX_, centredY(divider->height()));
        // Coming from 67, a divider 1 wide lands at 70 and the next item starts at 70 + 1 + 3 + 2
        // = 76.
        buttonX_ = divider->width() + 3 + 2 + buttonX_;
        divider->show();
        buttonsDictionary_.last().append(Member{divider, nullptr, true});
    } else {
        if (!overflowMenu_)
            createOverflowMenu();
        buttonsDictionary_.last().append(Member{nullptr, overflowMenu_->addSeparator(), true});
    }
    // Opened even when the divider was the last title, which leaves an empty segment at the end.
    buttonsDictionary_.append(Segment());
}

void LRFilterBar::createOverflowMenu()
{
    overflowMenu_ = new QMenu(this);
    overflowButton_->setMenu(overflowMenu_);
    overflowButton_->move(width() - overflowButton_->width(), centredY(overflowButton_->height()));
    overflowButton_->show();
    overflowButton_->raise();
}

void LRFilterBar::performActionForButton(QObject* clicked)
{
    bool found = false;
    for (const Segment& segment : std::as_const(buttonsDictionary_)) {
        const bool holds = std::any_of(segment.begin(), segment.end(), [clicked](const Member& m) {
            return m.view == clicked || m.item == clicked;
        });
        if (!holds)
            continue;
        found = true;
        // A click on the member that was already on has just toggled it off, so it is set on again
        // here while the others go off.
        for (const Member& member : segment)
            member.setOn(member.view == clicked || member.item == clicked);
    }
    if (!found)
        return;
    // Sent last, so that the client's slot already reads the new selection. A sender that has been
    // destroyed is skipped.
    if (originalSender_)
        KTTargetAction::send(originalSender_, originalSelector_);
}

QString LRFilterBar::getSelectedTitleInSegment(int segment) const
{
    if (segment < 0 || segment >= buttonsDictionary_.size())
        return {};
    for (const Member& member : buttonsDictionary_.at(segment)) {
        if (member.isOn())
            return member.title();
    }
    return {};
}

void LRFilterBar::selectTitle(const QString& title, int segment)
{
    if (segment < 0 || segment >= buttonsDictionary_.size())
        return;
    for (const Member& member : buttonsDictionary_.at(segment)) {
        if (!member.isDivider && member.title() == title) {
            member.setOn(true);
            // Selecting from code therefore sends the client's action, just as a click does.
            performActionForButton(member.view ? static_cast<QObject*>(member.view) : member.item);
            return;
        }
    }
}

void LRFilterBar::resizeSubviewsWithOldSize(const QSize&)
{
    QStringList onTitles;
    for (const Segment& segment : std::as_const(buttonsDictionary_)) {
        QString on;
        for (const Member& member : segment) {
            if (member.isOn()) {
                on = member.title();
                break;
            }
        }
        onTitles.append(on);
    }

    for (const Segment& segment : std::as_const(buttonsDictionary_)) {
        for (const Member& member : segment)
            delete member.view;
    }
    buttonsDictionary_.clear();
    buttonX_ = 5;
    overflowButton_->hide();
    overflowButton_->setMenu(nullptr);
    // The menu owns its actions, so this also deletes the overflowed items and separators that the
    // old members pointed to.
    delete overflowMenu_;
    overflowMenu_ = nullptr;

    buttonsDictionary_.append(Segment());
    if (remembered_)
        fill(originalArray_, originalSelector_, originalSender_);

    for (int i = 0; i < buttonsDictionary_.size() && i < onTitles.size(); ++i) {
        if (onTitles.at(i).isEmpty())
            continue;
        for (const Member& member : std::as_const(buttonsDictionary_[i])) {
            if (!member.isDivider && member.title() == onTitles.at(i)) {
                // Set directly and not through performActionForButton, so a resize sends no
                // action. Of equal titles in one segment, the first is turned on.
                member.setOn(true);
                break;
            }
        }
    }
}

void LRFilterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KTNamedImage::draw(painter, QStringLiteral("InspectBar"), QRectF(rect()));
}

void LRFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() != event->oldSize())
        resizeSubviewsWithOldSize(event->oldSize());
}
