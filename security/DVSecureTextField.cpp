#include "security/DVSecureTextField.h"
