#include "document/MyDocument.h"
#include "shell/tabs/TBView.h"
