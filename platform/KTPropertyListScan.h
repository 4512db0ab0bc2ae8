#pragma once
// A look at the bytes of a property list before the property-list library parses them.
//
// The library builds (and frees) its tree recursively and copies a node once for every place it
// is referred from, so nesting, sharing and a few malformed entries can exhaust the stack or the
// memory before anything of ours sees the tree. This scan walks the bytes without recursion
// and refuses what the library must not be given:
//   binary form: a broken trailer or offset table, an object outside the object area, a
//                reference cycle, nesting deeper than maxDepth, more than maxNodes nodes once
//                shared ones are counted in every place, a dictionary key that is not a text or
//                holds a NUL character;
//   XML form:    a NUL byte or a character reference to NUL, nesting of arrays and
//                dictionaries deeper than maxDepth, more than maxNodes elements.
// Its work is linear in the size of the bytes.

#include <QByteArray>
#include <QString>

class KTPropertyListScan {
public:
    struct Limits {
        int maxDepth = 512;
        qint64 maxNodes = 4'000'000;
    };
    // True when the bytes may be handed to the library; otherwise error says why.
    static bool check(const QByteArray& bytes, const Limits& limits, QString* error);
};
