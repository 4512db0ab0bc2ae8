#include "services/DVWelcomeScreen.h"
