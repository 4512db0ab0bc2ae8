#pragma once
// One relationship on the diagram: from a relationship field of its start table to a
// relationship field of its end table, or to the end table itself ("ends in its table": no end
// field, stored end index -1). The kind is 0 (one-to-one), 1 (one-to-many), 2 (many-to-many)
// or -1 for a kind text that was not recognised.

#include "platform/KTDict.h"

#include <QString>

class DVRelationshipsBox;
class DVRelationshipsView;
class KTDatabase;

class DVRelationshipsLine {
public:
    explicit DVRelationshipsLine(DVRelationshipsView* relview = nullptr)
        : relview_(relview)
    {
    }

    DVRelationshipsView* relview() const { return relview_; }

    QString startTable() const { return startTable_; }
    void setStartTable(const QString& table) { startTable_ = table; }
    QString startField() const { return startField_; }
    void setStartField(const QString& field) { startField_ = field; }
    QString endTable() const { return endTable_; }
    void setEndTable(const QString& table) { endTable_ = table; }
    // A null text while the line ends in its table.
    QString endField() const { return endField_; }
    void setEndField(const QString& field) { endField_ = field; }

    // Boxes are the diagram's, never the line's.
    DVRelationshipsBox* startBox() const { return startBox_; }
    void setStartBox(DVRelationshipsBox* box) { startBox_ = box; }
    DVRelationshipsBox* endBox() const { return endBox_; }
    void setEndBox(DVRelationshipsBox* box) { endBox_ = box; }

    // The row of the start field in the start box (-1 when it has none of that name).
    int startFieldIndex() const;
    void setStartFieldIndex(int index) { storedStartIndex_ = index; }
    // -1 for a line that ends in its table, else the row of the end field in the end box (-1
    // when the box has no field of that name).
    int endFieldIndex() const;
    void setEndFieldIndex(int index) { storedEndIndex_ = index; }
    bool endsInTable() const { return storedEndIndex_ == -1; }

    int kind() const { return kind_; }
    void setKind(int kind) { kind_ = kind; }
    // "0", "1", "2"; "-1" for any other kind.
    QString stringWithXY() const;
    // "0", "1" and "2" give their numbers, any other text -1.
    static int XYWithString(const QString& text);

    // Ends the line in its table (YES), or gives it an end field again (NO): the first
    // relationship field of the end table, in design order, that no line of the diagram uses.
    // Answers whether the line ends in its table now: without a free field it still does.
    bool setEndsInTable(bool endsInTable, KTDatabase* database);
    bool lastEndsInTableRequest() const { return endsInTableFlag_; }

    // Start and end (table, field, box) exchanged; a line ending in its table cannot be turned
    // round and is left as it is. Answers whether it was reversed.
    bool reverse();

    // Whether a field (table and field name) is one of this line's ends.
    bool usesField(const QString& table, const QString& field) const;

    // The stored form: "Start Table", "Start Field", "End Table", "End Field" (only when set),
    // "Ends In Table" ("1" or "0"), "Relationship Type".
    KTDict archive() const;
    QString description() const;

private:
    DVRelationshipsView* relview_ = nullptr;
    QString startTable_, startField_, endTable_, endField_;
    DVRelationshipsBox* startBox_ = nullptr;
    DVRelationshipsBox* endBox_ = nullptr;
    int storedStartIndex_ = 0;
    int storedEndIndex_ = 0;
    int kind_ = 0;
    bool endsInTableFlag_ = false;
};
