#pragma once
// Plain functions over texts, lists and records shared by every subsystem.

#include "platform/KTDict.h"

#include <QString>
#include <QVariant>

class KTDatabase;

// The platform's case-insensitive "like": "*" matches any run of characters, "?" one
// character, letters match regardless of case, and the whole text must match.
bool DVIsCaseInsensitiveLike(const QString& text, const QString& pattern);

// True when some element of the list is a text equal to text (case matters).
bool DVStringIsInArray(const QString& text, const KTList& list);
// True when some value of the record is a text equal to text.
bool DVStringIsInDictionary(const QString& text, const KTDict& dictionary);
// True when some record of the list holds text under key.
bool DVStringIsInArrayOfDictionariesWithKey(const QString& text, const KTList& list,
                                            const QString& key);
// The index of the first record of the list holding text under key; -1 when none.
int DVIndexOfStringInArrayOfDictionariesWithKey(const QString& text, const KTList& list,
                                                const QString& key);
// True when some table name of the database matches name taken as a pattern ("*" and "?" in it
// are wildcards, case is ignored). False without a database.
bool DVTableExists(const QString& name, const KTDatabase* database);
// Lists: some element gives true; records: some value gives true; texts: the text matches the
// pattern; anything else: false. Records that hold themselves are not followed round.
bool DVRecursiveContainsLike(const QVariant& object, const QString& pattern);
// Comparison for sorting by frequency in context: 1 when a occurs less often than b, -1 when
// more often, 0 when equally often. Sorting a list with itself as context puts the most
// frequent elements first:
//   std::stable_sort(v.begin(), v.end(), [&](auto& a, auto& b) { return DVOccurenceSort(a, b, v) < 0; });
int DVOccurenceSort(const QVariant& a, const QVariant& b, const KTList& context);
