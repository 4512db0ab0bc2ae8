#include "exchange/KTExportOptions.h"

KTDict KTExportOptions::defaults()
{
    return KTDict{{kSQLTarget, QStringLiteral("MySQL")},
                  {kHTMLDoctype, QStringLiteral("XHTML 1.0 Strict")},
                  {kHTMLAddStylesheet, false},
                  {kHTMLFormatData, true}};
}
