#pragma once
// The headers of one message, in the order they were given: name and value pairs.

#include <QList>
#include <QPair>
#include <QString>

using KTMailHeaders = QList<QPair<QString, QString>>;
