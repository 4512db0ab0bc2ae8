#include "platform/KTFontName.h"

#include <QtEndian>

namespace KTFontName {

QString postScriptName(const QRawFont& font)
{
    if (!font.isValid())
        return QString();
    const QByteArray table = font.fontTable("name");
    if (table.size() < 6)
        return QString();
    const auto* data = reinterpret_cast<const uchar*>(table.constData());
    const int count = qFromBigEndian<quint16>(data + 2);
    const int storage = qFromBigEndian<quint16>(data + 4);
    for (int i = 0; i < count; ++i) {
        const int rec = 6 + i * 12;
        if (rec + 12 > table.size())
            break;
        const int platform = qFromBigEndian<quint16>(data + rec);
        const int nameId = qFromBigEndian<quint16>(data + rec + 6);
        const int length = qFromBigEndian<quint16>(data + rec + 8);
        const int offset = qFromBigEndian<quint16>(data + rec + 10);
        if (nameId != 6 || storage + offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(storage + offset, length);
        // Macintosh names are single-byte; Unicode and Windows names are UTF-16, big-endian.
        if (platform == 1)
            return QString::fromLatin1(bytes);
        if (platform == 0 || platform == 3) {
            QString text;
            for (int j = 0; j + 1 < bytes.size(); j += 2)
                text += QChar(qFromBigEndian<quint16>(bytes.constData() + j));
            return text;
        }
    }
    return QString();
}

}  // namespace KTFontName
