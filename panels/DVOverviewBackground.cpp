#include "panels/DVOverviewBackground.h"

#include "panels/DVOverviewStyle.h"

#include <QPaintEvent>
#include <QPainter>

DVOverviewBackground::DVOverviewBackground(QWidget* parent)
    : DVIdentifiedView(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DVOverviewBackground::~DVOverviewBackground()
{
    // An Overview handed to the view without an owner of its own goes with the view.
    if (overview_ && !overview_->parent())
        delete overview_.data();
}

void DVOverviewBackground::setOverview(QObject* overview) { overview_ = overview; }

void DVOverviewBackground::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), DVOverviewStyle::white(0.91));
}
