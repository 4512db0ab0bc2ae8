/*
 * Reads control definitions from property list bytes and finds the one that fits an object. Bytes
 * come from readFile(), parse() turns them into a node tree within fixed limits, and
 * readDefinitionNode() and readProperty() copy the nodes of the right shape into plain values,
 * dropping the rest. definitionFor() then matches a table by class name along the object's Qt
 * class chain. Apart from the fixed list of type names nothing is kept between calls.
 */
#include "core/data/FDControlDefinition.h"

#include "platform/KTFileSystem.h"
#include "platform/KTPropertyListReader.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <cmath>
#include <limits>

namespace {

using PlistRoot = KTPropertyListReader::Root;
constexpr auto isType = &KTPropertyListReader::isType;

PlistRoot parse(const QByteArray& bytes)
{
    KTPropertyListReader::Limits limits;
    limits.maxBytes = FDControlDefinition::MaxFileBytes;
    // A well-formed file nests six levels: class dictionary, definition, property array, property,
    // option dictionary and option value. A limit of 8 leaves a little room.
    limits.scan.maxDepth = 8;
    limits.scan.maxNodes = 200'000;
    return KTPropertyListReader::parse(bytes, limits);
}

// Text of a string node within the length bound; nothing otherwise.
bool text(plist_t node, QString* out)
{
    if (!isType(node, PLIST_STRING))
        return false;
    *out = KTPropertyListReader::text(node);
    return out->size() <= FDControlDefinition::MaxTextLength;
}

// The key/value pairs of a dictionary node in the file's order, at most max of them; keys
// beyond the length bound are passed over.
template <typename Visit>
void forEachItem(plist_t dict, int max, Visit visit)
{
    KTPropertyListReader::forEachEntry(dict, max, [&visit](const QString& name, plist_t value) {
        if (name.size() <= FDControlDefinition::MaxTextLength)
            visit(name, value);
        return true;
    });
}

// An integer from a number node or numeric text.
bool integer(plist_t node, int* out)
{
    // All forms go through a double, so one range check covers them: the number 3, the real 3.7
    // and the text " 3 " give 3, as the final cast cuts off the fraction.
    double v = 0;
    if (isType(node, PLIST_UINT)) {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // A negative integer arrives as its unsigned 64-bit pattern; the cast to signed turns
        // 18446744073709551615 back into -1.
        v = double(qint64(u));
    } else if (isType(node, PLIST_REAL)) {
        plist_get_real_val(node, &v);
    } else {
        QString t;
        bool ok = false;
        if (!text(node, &t))
            return false;
        v = t.trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    // The range is tested before the cast, because converting a double outside the int range is
    // undefined.
    if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *out = int(v);
    return true;
}

// Returns false as soon as Type or Key fails, and the caller then drops the half-filled property.
// A cell flag or option list of another kind just keeps its default.
bool readProperty(plist_t node, FDControlProperty* p)
{
    if (!isType(node, PLIST_DICT))
        return false;
    text(plist_dict_get_item(node, "Label"), &p->label);
    if (!text(plist_dict_get_item(node, "Type"), &p->type) || !FDControlDefinition::types().contains(p->type))
        return false;
    if (!text(plist_dict_get_item(node, "Key"), &p->key) || p->key.isEmpty())
        return false;
    if (plist_t cell = plist_dict_get_item(node, "Send to Cell"); isType(cell, PLIST_BOOLEAN)) {
        uint8_t b = 0;
        plist_get_bool_val(cell, &b);
        p->sendToCell = b != 0;
    }
    if (plist_t options = plist_dict_get_item(node, "Enum Options"); isType(options, PLIST_DICT)) {
        forEachItem(options, FDControlDefinition::MaxEnumOptions, [p](const QString& title, plist_t value) {
            int tag = 0;
            if (integer(value, &tag))
                p->enumOptions.append({title, tag});
        });
    }
    return true;
}

// *ok tells an unusable node from a definition without properties: an empty Properties array sets
// it, a value of another kind does not.
FDControlDefinition readDefinitionNode(plist_t node, bool* ok)
{
    FDControlDefinition def;
    *ok = false;
    if (!isType(node, PLIST_DICT))
        return def;
    plist_t list = plist_dict_get_item(node, "Properties");
    if (!isType(list, PLIST_ARRAY))
        return def;
    *ok = true;
    KTPropertyListReader::forEachItem(list, FDControlDefinition::MaxProperties, [&def](plist_t item) {
        FDControlProperty p;
        if (readProperty(item, &p))
            def.properties.append(p);
        return true;
    });
    return def;
}

QByteArray readFile(const QString& path)
{
    QByteArray bytes;
    // A path that starts with a colon names a Qt resource, which Qt's own file classes open; other
    // paths go through KTFileSystem.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
        // The size is tested before reading, so an oversized resource gives no bytes instead of a
        // list cut off in the middle.
        if (file.open(QIODevice::ReadOnly) && file.size() <= FDControlDefinition::MaxFileBytes)
            bytes = file.read(FDControlDefinition::MaxFileBytes);
        return bytes;
    }
    if (!KTFileSystem::readPlainFile(path, FDControlDefinition::MaxFileBytes, &bytes))
        bytes.clear();
    return bytes;
}

}  // namespace

QString FDControlDefinition::resourcePath() { return QStringLiteral(":/Control Def 3.plist"); }
QString FDControlDefinition::initialResourcePath() { return QStringLiteral(":/FDControlDef.plist"); }

const QStringList& FDControlDefinition::types()
{
    static const QStringList names{
        QStringLiteral("NSString"), QStringLiteral("NSArray"), QStringLiteral("int"),    QStringLiteral("double"),
        QStringLiteral("float"),    QStringLiteral("NSNumber"), QStringLiteral("NSDate"), QStringLiteral("NSColor"),
        QStringLiteral("BOOL"),     QStringLiteral("NSFont"),   QStringLiteral("enum")};
    return names;
}

FDControlDefinition::Table FDControlDefinition::tableFromBytes(const QByteArray& bytes)
{
    Table table;
    PlistRoot root = parse(bytes);
    if (!isType(root.get(), PLIST_DICT))
        return table;
    forEachItem(root.get(), MaxClasses, [&table](const QString& className, plist_t value) {
        bool ok = false;
        FDControlDefinition def = readDefinitionNode(value, &ok);
        // A definition that reads well but has no properties still gets its row, so
        // definitionFor() stops at that class instead of going on to a superclass.
        if (ok && !className.isEmpty())
            table.append({className, def});
    });
    return table;
}

FDControlDefinition FDControlDefinition::definitionFromBytes(const QByteArray& bytes)
{
    PlistRoot root = parse(bytes);
    bool ok = false;
    return readDefinitionNode(root.get(), &ok);
}

FDControlDefinition::Table FDControlDefinition::readTable(const QString& path) { return tableFromBytes(readFile(path)); }

FDControlDefinition FDControlDefinition::readDefinition(const QString& path)
{
    return definitionFromBytes(readFile(path));
}

FDControlDefinition FDControlDefinition::definitionFor(const QObject* object, const Table& table, QString* className)
{
    // Cleared first, so a caller that reuses the string does not keep the class name of an earlier
    // match when nothing is found now.
    if (className)
        className->clear();
    if (!object)
        return {};
    // Walk the object's class chain from its own class upwards: the first class listed is the
    // most derived one.
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QLatin1String name(meta->className());
        // The table is scanned anew for each class of the chain. With rows for QAbstractButton and
        // QPushButton, a push button gets the second one whatever their order in the file.
        for (const auto& [listed, def] : table) {
            if (listed == name) {
                if (className)
                    *className = listed;
                return def;
            }
        }
    }
    return {};
}
