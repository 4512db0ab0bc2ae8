/*
 * Builds the starting permissions as a fresh dictionary on each call.
 */
#include "security/DVUsersEmptyPermissions.h"

KTDict DVUsersEmptyPermissions() { return KTDict{{"Table Edit", QStringLiteral("ABC")}}; }
