#include "core/app/DVMenu.h"
