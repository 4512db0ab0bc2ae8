/*
 * Holds one relationship as table and field names, with pointers to the boxes at both ends. Field
 * rows are looked up by name in the boxes when asked for, while a stored end index of -1 marks a
 * line that ends in its table. setEndsInTable() and reverse() change the marker together with the
 * names.
 */
#include "design/DVRelationshipsLine.h"

#include "core/data/KTDatabase.h"
#include "core/data/RelationshipDefinition.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsView.h"

int DVRelationshipsLine::startFieldIndex() const
{
    return startBox_ ? int(startBox_->fieldNames().indexOf(startField_)) : -1;
}

int DVRelationshipsLine::endFieldIndex() const
{
    // The marker decides before the name is looked up, so the box plays no part for a line that
    // ends in its table.
    if (storedEndIndex_ == -1)
        return -1;
    return endBox_ ? int(endBox_->fieldNames().indexOf(endField_)) : -1;
}

QString DVRelationshipsLine::stringWithXY() const
{
    return kind_ >= 0 && kind_ <= 2 ? QString::number(kind_) : QStringLiteral("-1");
}

int DVRelationshipsLine::XYWithString(const QString& text)
{
    if (text == QLatin1String("0"))
        return 0;
    if (text == QLatin1String("1"))
        return 1;
    if (text == QLatin1String("2"))
        return 2;
    return -1;
}

bool DVRelationshipsLine::usesField(const QString& table, const QString& field) const
{
    if (startTable_ == table && startField_ == field)
        return true;
    return !endsInTable() && endTable_ == table && endField_ == field;
}

bool DVRelationshipsLine::setEndsInTable(bool endsInTable, KTDatabase* database)
{
    endsInTableFlag_ = endsInTable;
    // Clears the field and sets the marker together, because endsInTable() looks only at the
    // marker.
    auto endInTable = [this] {
        endField_ = QString();
        storedEndIndex_ = -1;
        return true;
    };
    if (endsInTable)
        return endInTable();
    const QStringList fields = database ? database->relationshipNamesForTable(endTable_) : QStringList();
    if (fields.isEmpty())
        return endInTable();
    // Without a diagram there are no lines to compare with, so the first field is taken.
    if (!relview_) {
        endField_ = fields.first();
        storedEndIndex_ = 0;
        return false;
    }
    // With fields A and B and A in use, B is chosen with index 1. If this line is in the diagram's
    // list, its own ends count as used too, so it cannot end on its own start field.
    for (int i = 0; i < fields.size(); ++i) {
        bool used = false;
        for (const auto& line : relview_->linesRef())
            if (line->usesField(endTable_, fields.at(i))) {
                used = true;
                break;
            }
        if (!used) {
            endField_ = fields.at(i);
            storedEndIndex_ = i;
            return false;
        }
    }
    // With no field free the line ends in its table although the opposite was asked for, so
    // callers must go by the answer.
    return endInTable();
}

bool DVRelationshipsLine::reverse()
{
    if (endsInTable())
        return false;
    std::swap(startTable_, endTable_);
    std::swap(startField_, endField_);
    std::swap(startBox_, endBox_);
    // The boxes are already exchanged, so this finds the row in the new end box. A missing field
    // would give -1, which would mark the line as ending in its table, hence the 0.
    storedEndIndex_ = endFieldIndex() < 0 ? 0 : endFieldIndex();
    return true;
}

// The kind goes through its text form, so a value outside 0 to 2 is handed on as -1.
KTDict DVRelationshipsLine::archive() const
{
    // A line without an end field ends in its table.
    return RelationshipDefinition::makeLine(startTable_, startField_, endTable_,
                                            endsInTable() ? QString() : endField_,
                                            XYWithString(stringWithXY()));
}

QString DVRelationshipsLine::description() const
{
    return QStringLiteral("%1.%2 (%3) -> %4.%5 (%6)")
        .arg(startTable_, startField_)
        .arg(startFieldIndex())
        .arg(endTable_, endField_.isNull() ? QStringLiteral("<table>") : endField_)
        .arg(endFieldIndex());
}
