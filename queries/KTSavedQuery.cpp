/*
 * Builds the starting query records: both defaults wrap fresh empty conditions in the same paging
 * and joiner values, and the table default then adds display columns.
 */
#include "queries/KTSavedQuery.h"

#include "core/data/KTDatabase.h"
#include "platform/KTList.h"

namespace KTSavedQuery {

KTDict emptyCondition()
{
    return KTDict{{Type, Parameters}};
}

namespace {
KTDict withDefaults(const KTList& parameters)
{
    KTDict query = KTDict::make();
    query.set(Parameters, parameters);
    query.set(PageSize, -1);
    query.set(SelectedPage, 0);
    query.set(ParameterBoolean, QStringLiteral("ALL"));
    return query;
}
}  // namespace

KTDict barDefault()
{
    KTList parameters = KTList::make();
    // Each pass makes its own record, because the bar removes a condition by identity, not by
    // equal content.
    for (int i = 0; i < 3; ++i)
        parameters.append(emptyCondition());
    return withDefaults(parameters);
}

KTDict tableDefault(const KTDatabase* database, const QString& table)
{
    KTList displays = KTList::make();
    // Without a database the list stays empty, yet the query still gets its Displays key.
    if (database)
        for (const QString& field : database->allNamesForTable(table))
            displays.append(KTDict{{Type, Displays}, {Table, table}, {Field, field}});
    KTList parameters = KTList::make();
    parameters.append(emptyCondition());
    KTDict query = withDefaults(parameters);
    query.set(Displays, displays);
    return query;
}

}  // namespace KTSavedQuery
