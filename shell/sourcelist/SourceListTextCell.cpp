/*
 * Paints a cell of the text column in two layers. paint() reads text and selection from the index
 * and option, drawRowBackground() picks an image name from them and tiles that image, and the text
 * goes on top. An unselected row other than "Overview" gets no image, so what lies behind it stays
 * visible.
 */
#include "shell/sourcelist/SourceListTextCell.h"

#include "platform/KTNamedImage.h"
#include "shell/sourcelist/SourceListTableView.h"

#include <QPainter>

SourceListTextCell::SourceListTextCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QString SourceListTextCell::drawRowBackground(QPainter& painter, const QRectF& cell, bool highlighted, bool overviewRow)
{
    QString name;
    if (highlighted)
        name = overviewRow ? QStringLiteral("SelectedRowBackgroundTop") : QStringLiteral("SelectedRowBackground");
    else if (overviewRow)
        name = QStringLiteral("UnselectedTop");
    else
        return {};
    const QImage image = KTNamedImage::image(name);
    // An image that cannot be found leaves the cell unpainted, but its name is still answered.
    if (image.isNull())
        return name;
    // Selected backgrounds are drawn upright; the unselected "Overview" background is drawn as
    // the list's own coordinate system turns it, upside down.
    const bool upsideDown = !highlighted;
    painter.save();
    // Clips tiles at the cell's edge; intersecting keeps a clip the painter already has.
    painter.setClipRect(cell, Qt::IntersectClip);
    for (const QRectF& tile : SourceListTableView::tileRects(cell, KTNamedImage::size(image).width()))
        KTNamedImage::draw(painter, image, tile, QRectF(), upsideDown);
    painter.restore();
    return name;
}

void SourceListTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The bottom point stays free as the gap between rows: a row 20 high is painted 19 high.
    const QRectF cell = QRectF(option.rect).adjusted(0, 0, 0, -1);
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool highlighted = option.state.testFlag(QStyle::State_Selected);
    drawRowBackground(*painter, cell, highlighted, text == QLatin1String("Overview"));

    painter->save();
    QFont font = option.font;
    const QVariant fontValue = index.data(Qt::FontRole);
    // Without a font from the model the view's own font stays.
    if (fontValue.canConvert<QFont>())
        font = fontValue.value<QFont>();
    painter->setFont(font);
    painter->setPen(highlighted ? Qt::white : Qt::black);
    painter->drawText(cell.translated(3, 8), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}
