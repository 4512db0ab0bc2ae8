#include "panels/DVOverview.h"
#include "core/data/Data.h"
