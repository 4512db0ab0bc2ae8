#include "core/document/MyDocument.h"
#include "shell/tabs/TBView.h"
