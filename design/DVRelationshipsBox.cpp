/*
 * Keeps the rectangle of a diagram box in step with its table name and field names. The
 * constructor reads names and types from the database, and a later change of either kind of name
 * runs refreshRect(), which alters the size and leaves the origin alone. Header, body and row
 * rectangles are worked out from that one rectangle on each call.
 */
#include "design/DVRelationshipsBox.h"

#include "core/data/KTDatabase.h"
#include "core/data/RelationshipDefinition.h"

#include <QApplication>
#include <QFontMetricsF>

DVRelationshipsBox::DVRelationshipsBox(const QString& tableName, KTDatabase* database, const QPointF& origin)
    : rect_(origin, QSizeF(kMinWidth, 27))
    , tableName_(tableName)
    , database_(database)
{
    if (database_) {
        fieldNames_ = database_->relationshipNamesForTable(tableName);
        fieldTypes_ = database_->allTypesForTable(tableName);
    }
    // Has to come after the field names are read, since they decide both height and width.
    refreshRect();
}

const QFont& DVRelationshipsBox::titleFont()
{
    // Sizes in pixels: the diagram's geometry counts in pixels, as the rows are 15 high.
    static const QFont font = [] {
        // Copied from the application's font at first use, so a later change of that font does not
        // reach the boxes.
        QFont f = QApplication::font();
        f.setPixelSize(12);
        f.setBold(true);
        return f;
    }();
    return font;
}

const QFont& DVRelationshipsBox::fieldFont()
{
    static const QFont font = [] {
        QFont f = QApplication::font();
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

void DVRelationshipsBox::refreshRect()
{
    // Three fields give 15 * 3 + 18 = 63. Their rows run from 16 to 61, which leaves 2 below the
    // last one.
    const qreal height = fieldNames_.isEmpty() ? 27 : kRowHeight * fieldNames_.size() + 18;
    qreal widest = QFontMetricsF(titleFont()).horizontalAdvance(tableName_);
    const QFontMetricsF fields(fieldFont());
    for (const QString& name : fieldNames_)
        widest = qMax(widest, fields.horizontalAdvance(name));
    rect_.setSize(QSizeF(qMax(kMinWidth, widest + 10), height));
}

void DVRelationshipsBox::setTableName(const QString& name)
{
    tableName_ = name;
    refreshRect();
}

void DVRelationshipsBox::setFieldNames(const QStringList& names)
{
    fieldNames_ = names;
    refreshRect();
}

QRectF DVRelationshipsBox::headerRect() const
{
    return {rect_.x() + 1, rect_.y(), rect_.width() - 1, kHeaderHeight};
}

QRectF DVRelationshipsBox::bodyRect() const
{
    return {rect_.x(), rect_.y() + kHeaderHeight, rect_.width(), rect_.height() - kHeaderHeight};
}

QRectF DVRelationshipsBox::fieldRect(int row) const
{
    // Row 0 starts at 16, one above the body's top at 17. The row is not checked against the
    // number of fields.
    return {rect_.x(), rect_.y() + kRowTop + kRowHeight * row, rect_.width(), kRowHeight};
}

KTDict DVRelationshipsBox::archive() const
{
    return RelationshipDefinition::makeBox(tableName_, rect_.x(), rect_.y());
}
