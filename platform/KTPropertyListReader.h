#pragma once
// Reading property lists through libplist, shared by every reader of them (plain property lists,
// keyed archives, the control definitions).
//
// parse() is the one way in for outside bytes: it refuses empty input and input above the size
// bound, lets KTPropertyListScan refuse too deep a nesting and too many nodes before the library
// sees the bytes, and only then has the library parse them. The rest reads the parsed nodes: the
// value a node holds in place, and the entries of a dictionary or an array in the order they
// stand, at most a given number of them (the scan has bounded the nesting and the count before,
// so that a reader walking the tree stays bounded too).
//
// The library keeps a text as UTF-8 up to its first NUL, and drops half of a surrogate pair when
// it reads one: a text is kept in its nodes in a form of UTF-8 that holds every UTF-16 code unit
// (a NUL character as the two bytes C0 80, half of a surrogate pair as the three bytes UTF-8
// would give the code unit), which no valid UTF-8 holds. newText() makes such nodes, text() and
// the binary writer read them, and parse() hands the library a binary list's texts that it would
// not read whole in that form.

#include "platform/KTPropertyListScan.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <plist/plist.h>

class KTPropertyListReader {
public:
    // Frees the tree when it goes.
    struct Free {
        void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
    };
    using Root = std::unique_ptr<void, Free>;

    struct Limits {
        qsizetype maxBytes = 8 * 1024 * 1024;
        KTPropertyListScan::Limits scan;
    };

    // The parsed tree of the bytes; none when they are empty, larger than limits.maxBytes, refused
    // by the scan or no property list, and then *error says why. what names the bytes in that
    // text ("property list", "archive").
    static Root parse(const QByteArray& bytes, const Limits& limits, QString* error = nullptr,
                      const QString& what = QStringLiteral("property list"));

    // For forEachEntry and forEachItem: every entry (the scan has bounded how many there are).
    static constexpr qint64 All = std::numeric_limits<qint64>::max();

    static bool isType(plist_t node, plist_type type) { return node && plist_get_node_type(node) == type; }

    // The text of a string node; empty for any other.
    static QString text(plist_t node);
    // A string node holding every code unit of the text.
    static plist_t newText(const QString& text);
    // The bytes of the text as the nodes keep it, and the text of such bytes.
    static QByteArray keptBytes(const QString& text);
    static QString fromKeptBytes(const char* bytes, qsizetype length);
    // The seconds since 2001-01-01 00:00:00 UTC of a date node, with the sign of their fraction
    // (which the library's plist_get_date_val() loses); 0 for any other node.
    static double dateSeconds(plist_t node);
    // The bytes of a data node; empty for any other.
    static QByteArray data(plist_t node);
    // A date kept as seconds since 2001-01-01 00:00:00 UTC; invalid outside what QDateTime holds.
    static QDateTime dateFromReferenceSeconds(double seconds);

    // The value a node holds in place: a text (QString), a boolean, an integer (qint64; the
    // library keeps negative ones as their two's complement), a real (double), data (QByteArray)
    // or a date (QDateTime, UTC). Invalid for an array, a dictionary, a UID and anything else.
    static QVariant value(plist_t node);

    // Calls visit(key, value) for the entries of a dictionary node in the order they stand, at
    // most max of them, until visit answers false.
    template <typename Visit>
    static void forEachEntry(plist_t dict, qint64 max, Visit&& visit)
    {
        if (!isType(dict, PLIST_DICT))
            return;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(dict, &it);
        for (qint64 n = 0; it && n < max; ++n) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(dict, it, &key, &value);
            if (!key)
                break;
            const QString name = fromKeptBytes(key, qsizetype(std::strlen(key)));
            std::free(key);
            if (!visit(name, value))
                break;
        }
        std::free(it);
    }

    // Calls visit(item) for the items of an array node in their order, at most max of them, until
    // visit answers false.
    template <typename Visit>
    static void forEachItem(plist_t array, qint64 max, Visit&& visit)
    {
        if (!isType(array, PLIST_ARRAY))
            return;
        plist_array_iter it = nullptr;
        plist_array_new_iter(array, &it);
        for (qint64 n = 0; it && n < max; ++n) {
            plist_t item = nullptr;
            plist_array_next_item(array, it, &item);
            if (!item || !visit(item))
                break;
        }
        std::free(it);
    }
};
