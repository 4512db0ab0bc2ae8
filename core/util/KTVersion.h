#pragma once
#include <QString>
// The application's version text.
QString KTApplicationVersion();
