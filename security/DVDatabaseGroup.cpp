#include "security/DVDatabaseGroup.h"
