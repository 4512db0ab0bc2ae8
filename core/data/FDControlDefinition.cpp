#include "core/data/FDControlDefinition.h"

#include "platform/KTFileSystem.h"
#include "platform/KTPropertyListScan.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistRoot = std::unique_ptr<void, PlistDeleter>;

PlistRoot parse(const QByteArray& bytes)
{
    KTPropertyListScan::Limits limits;
    limits.maxDepth = 8;
    limits.maxNodes = 200'000;
    if (bytes.isEmpty() || bytes.size() > FDControlDefinition::MaxFileBytes
        || !KTPropertyListScan::check(bytes, limits, nullptr))
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    return PlistRoot(root);
}

bool isType(plist_t node, plist_type type) { return node && plist_get_node_type(node) == type; }

// Text of a string node within the length bound; nothing otherwise.
bool text(plist_t node, QString* out)
{
    if (!isType(node, PLIST_STRING))
        return false;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value)
        return false;
    *out = QString::fromUtf8(value);
    free(value);
    return out->size() <= FDControlDefinition::MaxTextLength;
}

// The key/value pairs of a dictionary node in the file's order, at most max of them.
template <typename Visit>
void forEachItem(plist_t dict, int max, Visit visit)
{
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    if (!it)
        return;
    for (int n = 0; n < max; ++n) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        if (!key)
            break;
        const QString name = QString::fromUtf8(key);
        free(key);
        if (name.size() <= FDControlDefinition::MaxTextLength)
            visit(name, value);
    }
    free(it);
}

// An integer from a number node or numeric text.
bool integer(plist_t node, int* out)
{
    double v = 0;
    if (isType(node, PLIST_UINT)) {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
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
    if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    *out = int(v);
    return true;
}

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
    const uint32_t n = std::min<uint32_t>(plist_array_get_size(list), FDControlDefinition::MaxProperties);
    for (uint32_t i = 0; i < n; ++i) {
        FDControlProperty p;
        if (readProperty(plist_array_get_item(list, i), &p))
            def.properties.append(p);
    }
    return def;
}

QByteArray readFile(const QString& path)
{
    QByteArray bytes;
    if (path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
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
    if (className)
        className->clear();
    if (!object)
        return {};
    // Walk the object's class chain from its own class upwards: the first class listed is the
    // most derived one.
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QLatin1String name(meta->className());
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
