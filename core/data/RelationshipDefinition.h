#pragma once
// The document's record of relationships between tables (the `relationships` dictionary of the
// document, archived under "Relationships"): the tables shown on the relationship diagram and
// one line per relationship. Records are KTDicts shared by reference; these are their keys and
// the questions every reader asks of them.
//
//   RelationshipDefinition:  "Boxes" (list of boxes, drawing order), "Lines" (list of lines,
//                            order of making). Either key may be missing: it reads as empty.
//   RelationshipBoxEntry:    "Name" (table), "x" (left edge), "y" (top edge, downwards).
//   RelationshipLineEntry:   "Start Table", "Start Field", "End Table", "End Field" (absent
//                            when the line ends in its table), "Ends In Table" ("1"/"0" text
//                            or a number), "Relationship Type" ("0", "1", "2" or "-1").
//
// The ids of linked rows are not part of the record: they live in the relationship fields of
// the tables (see DVRelationshipManager).

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QString>

namespace RelationshipDefinition {

// Keys of the record.
inline const QString kBoxes = QStringLiteral("Boxes");
inline const QString kLines = QStringLiteral("Lines");
// Keys of a box.
inline const QString kName = QStringLiteral("Name");
inline const QString kX = QStringLiteral("x");
inline const QString kY = QStringLiteral("y");
// Keys of a line.
inline const QString kStartTable = QStringLiteral("Start Table");
inline const QString kStartField = QStringLiteral("Start Field");
inline const QString kEndTable = QStringLiteral("End Table");
inline const QString kEndField = QStringLiteral("End Field");
inline const QString kEndsInTable = QStringLiteral("Ends In Table");
inline const QString kRelationshipType = QStringLiteral("Relationship Type");

// Kinds of a relationship ("Relationship Type"). Many-to-one is stored reversed as OneToMany.
enum Kind { UnknownKind = -1, OneToOne = 0, OneToMany = 1, ManyToMany = 2 };

// The record's lists; a missing list reads as an empty (null) list.
KTList boxes(const KTDict& definition);
KTList lines(const KTDict& definition);
// The record's list, made (and stored in the record) when it is missing.
KTList ensureBoxes(KTDict definition);
KTList ensureLines(KTDict definition);

// A new box or line record. A line with a null endField ends in its table: it gets no
// "End Field" and "Ends In Table" "1"; otherwise "Ends In Table" is "0".
KTDict makeBox(const QString& table, double x, double y);
KTDict makeLine(const QString& startTable, const QString& startField, const QString& endTable,
                const QString& endField, int kind);

// The kind as the link store reads it: the leading integer of the "Relationship Type" text
// (leading spaces and a sign allowed, as "12abc" gives 12 and "abc" gives 0); a number is taken
// as it is; a missing key gives 0. Any value but 0, 1 and 2 limits nothing.
int kind(const KTDict& line);
// The kind as the diagram reads it: exactly "0", "1" or "2" (or those numbers), else -1.
int diagramKind(const KTDict& line);
// Whether the line ends in its table: "Ends In Table" is the text "1" (any true text) or a
// true number.
bool endsInTable(const KTDict& line);

// How a table's relationship field takes part in a relationship.
struct FieldLine {
    KTDict line;             // null when no line names the field
    bool backwards = false;  // YES when the field is the line's end field (used from the end side)
    // The table whose rows the field links to: the line's other end.
    QString relatedTable() const;
    bool isNull() const { return line.isNull(); }
};
// The first line, in list order, whose "Start Table" and "Start Field" are the table and field
// (used from the start side), or whose "End Table" and "End Field" are (backwards). A line that
// ends in its table has no "End Field" and is only found from its start side.
FieldLine lineForField(const KTDict& definition, const QString& table, const QString& field);

}  // namespace RelationshipDefinition
