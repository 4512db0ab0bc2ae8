/*
 * Answers the application's version as one fixed text.
 */
#include "core/util/KTVersion.h"
QString KTApplicationVersion() { return QStringLiteral("1.0.0"); }
