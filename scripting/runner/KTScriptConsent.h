#pragma once
// The user's answers to "Allow scripts in this document to run?", asked before a document's
// scripts first run by themselves (form hooks). An answer is never kept in the document, which
// could otherwise arrive already trusted: it is kept in the user's settings under a key made
// from the document's identity (its file, resolved) and a digest of its scripts (every
// script's name and text). A document that moves, a copy elsewhere, and a changed, added,
// renamed or removed script are asked about again.
//
// A document never saved has no file: its answer lasts while the open document lives.

#include "platform/KTList.h"

#include <QByteArray>
#include <QString>
#include <optional>

class KTScriptDocument;

class KTScriptConsent {
public:
    // SHA-256 over the names and texts of the scripts, in order, each length-prefixed.
    static QByteArray scriptsDigest(const KTList& scripts);
    // The settings key of the answer for a document file and a scripts digest.
    static QString settingsKey(const QString& filePath, const QByteArray& digest);

    // The kept answer for the document as its scripts are now; nothing when the user was not
    // asked about them.
    static std::optional<bool> answer(const KTScriptDocument& document);
    static void keep(const KTScriptDocument& document, bool allowed);
};
