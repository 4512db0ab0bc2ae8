#include "panels/DVInspectorDisclosureBar.h"
