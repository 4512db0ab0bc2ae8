#include "app/DVMenu.h"
