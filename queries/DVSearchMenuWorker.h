#pragma once
// The quick search over a whole document: object names, the rows of every user table, the text
// of every report and every text held inside the object records. Each hit appends the name of
// the object hit to its kind's list in a results record, so an object hit several times is
// listed several times; the number of hits ranks it.
//
// The operations keep nothing between searches: each reads the document's current lists and
// database and writes only into the results record it is given.
//
// A results record ("SearchResults") maps each kind name ("Tables", "Queries", "Forms",
// "Reports", "Scripts") to a list of object names, one entry per hit, in the order found.

#include "platform/KTDict.h"
#include "queries/DVDataSearchThread.h"
#include "platform/KTList.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class KTDatabase;
class KTDocumentServices;

class DVSearchMenuWorker {
public:
    // The kinds, in the order hits are collected, shown and numbered.
    static const QStringList& kinds();

    // A fresh results record with an empty list for every kind.
    static KTDict makeResults();

    // The whole search for one text, in order: nothing for an empty text; the name search for
    // one character or more; then the data, report and deep searches from two characters on.
    // The tables whose rows could not be searched go to `unsearched` when given.
    static void searchString(const QString& text, KTDocumentServices* document, KTDict results,
                             DVDataSearchThread::Outcome* unsearched = nullptr);

    // The same search with the hits of the rows of the tables given (searched elsewhere, in
    // the tables' order) in place of the data search: the record is filled in the same order.
    static void searchStringWithDataHits(const QString& text, KTDocumentServices* document, KTDict results,
                                         const QStringList& dataHits);
    // Whether a field of the type holds text a person typed (text, numbers, lists, options, file
    // paths); only those are searched in the rows.
    static bool holdsTypedText(const QString& type);
    // The tables the data search reads and their searchable columns (the fields that hold typed
    // text), in the order of the document's table list.
    static QList<DVDataSearchThread::Table> dataSearchTables(KTDatabase* database);

    // Object names: one hit for a name like the text itself, one more for a name containing it.
    static void findNameString(const QString& text, KTDocumentServices* document, KTDict results);
    // Table rows: one hit per table with at least one row containing the text in a field that
    // holds typed text (SQL LIKE, so "%" and "_" in the text are wildcards there). A table
    // whose statement fails is no hit; it goes to the failed tables of `unsearched` when given.
    static void initWithDataString(const QString& text, KTDocumentServices* document, KTDict results,
                                   DVDataSearchThread::Outcome* unsearched = nullptr);
    // Report text: one hit per report whose plain text contains the text.
    static void initWithReportString(const QString& text, KTDocumentServices* document, KTDict results);
    // Every text value inside every object record (names included): one hit per record.
    static void initWithDeepString(const QString& text, KTDocumentServices* document, KTDict results);

    // A kind's names, most hits first (equal counts keep the order found), each name once.
    static QStringList rankedList(const KTDict& results, const QString& kind);

    // The document's list of records of a kind; a null list for any other name.
    static KTList listForKind(KTDocumentServices* document, const QString& kind);

    // The plain characters of a report's "Attributed String": a text as it is, styled text
    // without its attributes; no text for anything else (such as a missing value).
    static QString reportPlainText(const QVariant& attributedString);

private:
    static void append(KTDict& results, const QString& kind, const QString& name);
};
