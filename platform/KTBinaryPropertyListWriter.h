#pragma once
// Writes a property list tree (libplist's) in the binary form, "bplist00", that libplist and the
// desktop's other readers read. Equal values, texts (a dictionary's keys among them), arrays and
// dictionaries are written once, however often they stand, as the library's own writer does.
// A text is written with every code unit its node keeps (see KTPropertyListReader: NUL characters
// and halves of surrogate pairs among them), a date with the sign of its fraction of a second.
//
// libplist's own writer looks each object up in a table whose time grows with the square of
// their number (80,000 objects take a minute, and a document's object archive may hold millions):
// this one takes time and memory in step with the tree.

#include <QByteArray>
#include <plist/plist.h>

class KTBinaryPropertyListWriter {
public:
    // The bytes of the tree under root; empty for a tree holding a node of no known kind or a UID
    // of 2^32 or more (which libplist does not read).
    static QByteArray write(plist_t root);
};
