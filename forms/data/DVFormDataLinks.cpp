#include "forms/data/DVFormDataLinks.h"

// The link store joins the data core shortly; until then every change of a link fails and
// nothing is written.

namespace DVFormDataLinks {

Result add(KTDatabase*, const KTDict&, bool, const QString&, const QString&) { return Result::Failed; }
void remove(KTDatabase*, const KTDict&, bool, const QString&, const QString&) {}
Result addNewRecord(KTDatabase*, const KTDict&, bool, const QString&, QString*) { return Result::Failed; }
Result deleteRecord(KTDatabase*, const KTDict&, bool, const QString&, const QString&) { return Result::Failed; }
bool refusesMore(KTDatabase*, const KTDict&, bool, const QString&) { return false; }

}  // namespace DVFormDataLinks
