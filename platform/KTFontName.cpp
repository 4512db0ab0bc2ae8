/*
 * Converts between fonts and the names of their faces. postScriptName() stands alone and decodes a
 * name from the bytes of a font's own table. faceName() and fontForFaceName() work in opposite
 * directions: one folds family, weight and slant into a text, the other splits such a text, looks
 * for the family among the installed ones and reads the style through a table of words. The weight
 * comes back as one of the hundreds from 100 to 900.
 */
#include "platform/KTFontName.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtEndian>
#include <cmath>

namespace KTFontName {

// Walks the records in table order and answers the first usable name 6; a record of another
// platform is passed over and the search goes on.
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
        // Records of 12 bytes follow a 6-byte header, so record 2 starts at 6 + 24 = 30. A count
        // larger than the table holds ends the loop instead of reading past the end.
        const int rec = 6 + i * 12;
        if (rec + 12 > table.size())
            break;
        const int platform = qFromBigEndian<quint16>(data + rec);
        const int nameId = qFromBigEndian<quint16>(data + rec + 6);
        const int length = qFromBigEndian<quint16>(data + rec + 8);
        const int offset = qFromBigEndian<quint16>(data + rec + 10);
        // offset counts from the start of the text storage, not of the table. A text that would
        // run past the table is skipped.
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

namespace {

QString withoutSpaces(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// The installed family whose name without spaces is base (letter case ignored); empty when none.
QString installedFamily(const QString& base)
{
    // QFontDatabase needs a QGuiApplication; without one, no family counts as installed.
    if (base.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    for (const QString& family : QFontDatabase::families())
        if (withoutSpaces(family).compare(base, Qt::CaseInsensitive) == 0)
            return family;
    return QString();
}

// word is in lower case because it is sought in a lower-cased style, where the first entry found
// wins.
struct WeightWord {
    const char* word;
    int weight;
};

// Longer words first: "semibold" and "extrabold" hold "bold", "extralight" holds "light".
constexpr WeightWord kWeightWords[] = {
    {"extrabold", 800}, {"ultrabold", 800}, {"heavy", 800},     {"black", 900},  {"semibold", 600},
    {"demibold", 600},  {"demi", 600},      {"bold", 700},      {"medium", 500}, {"ultralight", 200},
    {"extralight", 200}, {"thin", 100},     {"hairline", 100},  {"light", 300},
};

}  // namespace

// The bounds lie midway between the named weights, so 600 falls in 551 to 650 and gives Semibold.
// Around 400 the word is empty: an italic face then ends in "-Italic" and an upright one has no
// dash.
QString faceName(const QFont& font)
{
    const int weight = font.weight();
    QString style;
    if (weight <= 150)
        style = QStringLiteral("Thin");
    else if (weight <= 250)
        style = QStringLiteral("UltraLight");
    else if (weight <= 350)
        style = QStringLiteral("Light");
    else if (weight <= 450)
        style = QString();
    else if (weight <= 550)
        style = QStringLiteral("Medium");
    else if (weight <= 650)
        style = QStringLiteral("Semibold");
    else if (weight <= 750)
        style = QStringLiteral("Bold");
    else if (weight <= 850)
        style = QStringLiteral("Heavy");
    else
        style = QStringLiteral("Black");
    if (font.italic())
        style += QStringLiteral("Italic");
    const QString family = withoutSpaces(font.family());
    return style.isEmpty() ? family : family + QLatin1Char('-') + style;
}

QFont fontForFaceName(const QString& name, double pointSize)
{
    // No font has a name this long: such a name stands for this system's interface font.
    constexpr qsizetype kLongestName = 256;
    // The whole name is tried first, so an installed family with a dash of its own is found before
    // the name is split.
    QString family = name.size() > kLongestName ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                                                : installedFamily(withoutSpaces(name));
    QString style;
    if (family.isEmpty()) {
        // The last dash splits, unless it is the first character: "Helvetica-BoldOblique" gives
        // "Helvetica" and "boldoblique", read below as weight 700 and italic.
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        const QString base = dash > 0 ? name.left(dash) : name;
        style = dash > 0 ? name.mid(dash + 1).toLower() : QString();
        if (base.startsWith(QLatin1Char('.'))) {
            // The platform's own interface font: this system's.
            family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        } else {
            QString stripped = withoutSpaces(base);
            family = installedFamily(stripped);
            // A cut stays even when it finds no family, so "TimesNewRomanPSMT" goes on as
            // "TimesNewRoman". The size test keeps a name that is nothing but a suffix.
            for (const char* suffix : {"PSMT", "MT", "PS"}) {
                if (!family.isEmpty())
                    break;
                if (stripped.endsWith(QLatin1String(suffix)) && stripped.size() > qsizetype(qstrlen(suffix))) {
                    stripped.chop(qsizetype(qstrlen(suffix)));
                    family = installedFamily(stripped);
                }
            }
            if (family.isEmpty()) {
                // "TimesNewRoman" becomes "Times New Roman", while the capitals of "PTSans" stay
                // together.
                for (qsizetype i = 0; i < stripped.size(); ++i) {
                    if (i > 0 && stripped.at(i).isUpper() && stripped.at(i - 1).isLower())
                        family += QLatin1Char(' ');
                    family += stripped.at(i);
                }
            }
        }
    }
    int weight = QFont::Normal;
    for (const WeightWord& w : kWeightWords)
        if (style.contains(QLatin1String(w.word))) {
            weight = w.weight;
            break;
        }
    QFont font;
    font.setFamilies({family});
    font.setWeight(QFont::Weight(weight));
    font.setItalic(style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique")));
    font.setPointSizeF(std::isfinite(pointSize) && pointSize >= 1.0 && pointSize <= 1000.0 ? pointSize : 12.0);
    return font;
}

}  // namespace KTFontName
