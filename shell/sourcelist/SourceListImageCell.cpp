/*
 * Paints the picture column of a row: it reads the decoration as an image, draws the row
 * background, then places the picture on top. The background is drawn by the text column's code,
 * which is told whether the picture is the "Overview" image, so the comparison has to come before
 * any drawing.
 */
#include "shell/sourcelist/SourceListImageCell.h"

#include "platform/KTNamedImage.h"
#include "shell/sourcelist/SourceListTextCell.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <cmath>

SourceListImageCell::SourceListImageCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QImage SourceListImageCell::imageOf(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::DecorationRole);
    if (value.canConvert<QImage>() && value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.typeId() == QMetaType::QPixmap)
        return value.value<QPixmap>().toImage();
    if (value.typeId() == QMetaType::QIcon) {
        const QIcon icon = value.value<QIcon>();
        const QList<QSize> sizes = icon.availableSizes();
        // An icon may offer several sizes; the first listed is used, or 24 by 24 when it lists
        // none.
        return icon.pixmap(sizes.isEmpty() ? QSize(24, 24) : sizes.first()).toImage();
    }
    if (value.typeId() == QMetaType::QString)
        return KTNamedImage::image(value.toString());
    return {};
}

bool SourceListImageCell::isOverviewImage(const QImage& image)
{
    const QImage overview = KTNamedImage::image(QStringLiteral("Overview"));
    // A missing picture on either side counts as no match, and the size test spares the pixel
    // comparison for most differing pictures.
    if (image.isNull() || overview.isNull() || image.size() != overview.size())
        return false;
    // Both are brought to one pixel format first, because equal pictures stored in different
    // formats would otherwise compare as unequal.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        == overview.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void SourceListImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Gives up the lowest point of the row, which leaves the gap between rows.
    const QRectF cell = QRectF(option.rect).adjusted(0, 0, 0, -1);
    const QImage image = imageOf(index);
    const bool highlighted = option.state.testFlag(QStyle::State_Selected);
    SourceListTextCell::drawRowBackground(*painter, cell, highlighted, isOverviewImage(image));
    // Tested only after the background is drawn, so a row without a picture still shows its
    // highlight.
    if (image.isNull())
        return;
    // Centred on whole points, the picture's bottom 2 points above the cell's bottom edge.
    const QSizeF size = KTNamedImage::size(image);
    // Each half is floored separately to stay on whole points: a cell 41 wide at x 0 and a picture
    // 24 wide give 20 - 12 = 8. In a row 32 high at y 0 the cell is 31 high, the bottom is 29, and
    // a picture 24 high starts at 5.
    const qreal x = cell.x() + std::floor(cell.width() / 2) - std::floor(size.width() / 2);
    const qreal bottom = cell.y() + cell.height() - 2;
    KTNamedImage::draw(*painter, image, QRectF(QPointF(x, bottom - size.height()), size));
}
