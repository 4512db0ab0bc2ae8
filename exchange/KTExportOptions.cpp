/*
 * Supplies the starting export options and runs a device writer against a memory buffer.
 */
#include "exchange/KTExportOptions.h"

#include <QBuffer>

KTDict KTExportOptions::defaults()
{
    return KTDict{{kSQLTarget, QStringLiteral("MySQL")},
                  {kHTMLDoctype, QStringLiteral("XHTML 1.0 Strict")},
                  {kHTMLAddStylesheet, false},
                  {kHTMLFormatData, true},
                  {kDelimitedFieldNames, true},
                  {kDelimitedFormatData, false}};
}

QByteArray KTExportResult::bytesOf(const std::function<KTExportResult(QIODevice*)>& write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Cancelled, failed and refused exports all give empty bytes, so partial output is dropped; a
    // finished export that wrote nothing looks the same.
    const bool finished = write(&buffer).ok();
    buffer.close();
    return finished ? bytes : QByteArray();
}
