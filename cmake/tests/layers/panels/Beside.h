#include "queries/DVFind.h"
#include "panels/Up.h"
