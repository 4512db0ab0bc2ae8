#pragma once
// The permissions of a new user or group record: the one entry "Table Edit" = "ABC".

#include "platform/KTDict.h"

KTDict DVUsersEmptyPermissions();
