#pragma once
// Opening a CSV, TSV or Excel file in the program: the file becomes a new, empty document with
// the import sheet for the file on its window. No document of the file's own is kept.

#include <QString>
#include <QStringList>

class KTDocumentBase;

class DVImportedDocument {
public:
    // The import document types: "Comma Separated", "Tab Separated" and "Microsoft Excel".
    static const QStringList& typeNames();
    // The import type of a path by its extension (csv, tsv, xls in any letter case); empty
    // for any other file.
    static QString typeForPath(const QString& path);
    // Makes the new document (through the shared document controller) and puts the sheet on
    // it; nothing (and error) for a type that is not an import type.
    static KTDocumentBase* readFromPath(const QString& path, const QString& type, QString* error = nullptr);
};
