#include "platform/KTDict.h"
#include "toolkit/Fine.h"
#include <QWidget>
#include "Local.moc"
