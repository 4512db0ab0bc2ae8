#pragma once
// Unique texts for file names and identifiers.

#include <QString>

class DVUUID {
public:
    // A fresh unique identifier as upper-case text followed by a newline (37 characters), the form
    // the system's uuidgen tool prints. Callers that build a path from it take trimmedForPath().
    static QString generate();
    // The identifier without the trailing newline or other white space, safe inside a file name.
    static QString trimmedForPath(const QString& generated);
    // A shorter random text: five random() values in lower-case hexadecimal, joined.
    static QString generateFast();
};
