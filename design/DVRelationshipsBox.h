#pragma once
// One table on the relationship diagram: a box with the table's name in its header and one row
// per relationship field of the table. Coordinates are the diagram's (y grows downwards); the
// origin is the box's top-left corner.
//
// Size: 27 high for a table without relationship fields, else 15 per field plus 18; 100 wide, or
// the widest of the title (bold, 12) and the field names (12) plus 10 when that is more.

#include "platform/KTDict.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class KTDatabase;

class DVRelationshipsBox {
public:
    static constexpr qreal kHeaderHeight = 17;
    static constexpr qreal kRowHeight = 15;
    static constexpr qreal kRowTop = 16;  // the first field row starts this far below the top
    static constexpr qreal kMinWidth = 100;

    // A box of the table, its fields read from the database (none without one).
    DVRelationshipsBox(const QString& tableName, KTDatabase* database, const QPointF& origin);

    // Recomputes the size from the title and field names.
    void refreshRect();

    QPointF origin() const { return rect_.topLeft(); }
    void setOrigin(const QPointF& origin) { rect_.moveTopLeft(origin); }
    QRectF rect() const { return rect_; }

    QString tableName() const { return tableName_; }
    void setTableName(const QString& name);
    QStringList fieldNames() const { return fieldNames_; }
    void setFieldNames(const QStringList& names);
    QStringList fieldTypes() const { return fieldTypes_; }
    void setFieldTypes(const QStringList& types) { fieldTypes_ = types; }
    KTDatabase* database() const { return database_; }

    QRectF headerRect() const;
    QRectF bodyRect() const;
    // Field row i (from 0).
    QRectF fieldRect(int row) const;
    // The height at which a line meets row i; row -1 (a line that ends in the table) meets the
    // header.
    qreal attachmentY(int row) const { return rect_.y() + kRowTop + kRowHeight * row + 7; }
    qreal centerX() const { return rect_.x() + rect_.width() / 2; }

    // {"Name", "x", "y"} for the stored diagram.
    KTDict archive() const;

    static const QFont& titleFont();
    static const QFont& fieldFont();

private:
    QRectF rect_;
    QString tableName_;
    QStringList fieldNames_;
    QStringList fieldTypes_;
    KTDatabase* database_ = nullptr;
};

// The diagram's point test: left and top edges inside, right and bottom edges outside.
inline bool DVRelationshipsContains(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}
