#include "toolkit/controls/KTControlFont.h"

#include <QApplication>
#include <QToolTip>
#include <cmath>

namespace {

QFont sized(QFont font, qreal size)
{
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

}  // namespace

namespace KTControlFont {

QFont system(qreal size)
{
    return sized(QApplication::font(), size);
}

QFont boldSystem(qreal size)
{
    QFont font = system(size);
    font.setBold(true);
    return font;
}

QFont toolTips(qreal size)
{
    return sized(QToolTip::font(), size);
}

}  // namespace KTControlFont
