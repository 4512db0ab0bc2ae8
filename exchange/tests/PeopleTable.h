#pragma once
// A table "People" with a column of each typed kind an export writes, filled as a person fills
// it: a text holding quotes and a comma, one holding a line break, dates with and without a
// time zone, yes and no, whole and fractional numbers, and a record whose typed fields hold no
// value (NULL, as a cleared cell does).
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"

#include <QDateTime>
#include <gtest/gtest.h>

inline void makePeopleTable(MyDocument* doc)
{
    KTSettings::standard().registerDefaults({{"DVUIDateFormat", 2}, {"DVUITimeFormat", 2}});
    KTDatabase* db = doc->database();
    KTList fields = KTList::make();
    fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
    fields.append(KTDict{{"Name", "Name"}, {"Type", "Text"}});
    fields.append(KTDict{{"Name", "Born"}, {"Type", "Date"}});
    fields.append(KTDict{{"Name", "Member"}, {"Type", "Yes/No"}, {"Yes Value", "Yes"}, {"No Value", "No"}});
    fields.append(KTDict{{"Name", "Score"}, {"Type", "Number"}, {"Format", "Decimal"}});
    KTDict design{{"Name", "People"}, {"Fields", fields}};
    ASSERT_TRUE(db->createTableFromDesign(design));
    doc->tables().append(design);
    const struct {
        QString name;
        QVariant born, member, score;
    } people[] = {
        {"Ann, \"the\" first", QDateTime(QDate(1990, 5, 1), QTime(0, 35)), true, 34},
        {"two\nlines", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)), false, 1234.5},
        {"nothing else", QVariant(), QVariant(), QVariant()},
        {"tiny", QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), false, -0.125},
    };
    for (const auto& row : people) {
        db->executeQuery("INSERT INTO People (Name, Born, Member, Score) VALUES (NULL, NULL, NULL, NULL)");
        const QString id = QString::number(db->lastInsertRowId());
        for (const auto& [column, value] : QList<std::pair<QString, QVariant>>{
                 {"Name", row.name}, {"Born", row.born}, {"Member", row.member}, {"Score", row.score}})
            if (value.isValid())
                ASSERT_FALSE(db->insertNativeValue(value, "People", column, id)) << column.toStdString();
    }
}
