/*
 * Remembers whether a document's scripts may run, and finds that answer again only while the
 * scripts are unchanged. Both answer() and keep() first digest the current scripts, then branch on
 * the file path: with a path the answer goes through KTSettings, without one through an in-memory
 * list matched by document object. The two stores are not linked, so an answer given before the
 * first save is not found once the document has a path.
 */
#include "scripting/runner/KTScriptConsent.h"

#include "platform/KTDict.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTSettings.h"
#include "scripting/runner/KTScriptDocument.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QtEndian>

namespace {

const QString kGroup = QStringLiteral("Script Consent/");

// Answers for open documents that have no file yet.
struct OpenAnswer {
    // Becomes null when the document is destroyed, so a later document at the same address cannot
    // match the old answer.
    QPointer<KTDocumentBase> document;
    QByteArray digest;
    bool allowed = false;
};

QList<OpenAnswer>& openAnswers()
{
    static QList<OpenAnswer> answers;
    return answers;
}

void addPiece(QCryptographicHash& hash, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The length goes in first so that the borders between pieces count: "ab", "c" and "a", "bc"
    // hash differently. Big-endian keeps the digest independent of the machine's byte order.
    const quint64 length = qToBigEndian(quint64(bytes.size()));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    hash.addData(bytes);
}

// The document's file, with links and ".." resolved where it exists.
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

QByteArray KTScriptConsent::scriptsDigest(const KTList& scripts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QList<KTDict> records = scripts.dicts();
    addPiece(hash, QString::number(records.size()));
    for (const KTDict& script : records) {
        addPiece(hash, script.string(QStringLiteral("Name")));
        addPiece(hash, script.string(QStringLiteral("Code String")));
    }
    return hash.result();
}

QString KTScriptConsent::settingsKey(const QString& filePath, const QByteArray& digest)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addPiece(hash, resolvedPath(filePath));
    hash.addData(digest);
    return kGroup + QString::fromLatin1(hash.result().toHex());
}

std::optional<bool> KTScriptConsent::answer(const KTScriptDocument& document)
{
    const QByteArray digest = scriptsDigest(document.scripts());
    const QString path = document.filePath();
    if (!path.isEmpty()) {
        const QVariant kept = KTSettings::standard().value(settingsKey(path, digest));
        // A stored refusal comes back as a valid false; an invalid value means no answer under
        // this key.
        if (!kept.isValid())
            return std::nullopt;
        return kept.toBool();
    }
    KTDocumentBase* base = document.documentBase();
    if (!base)
        return std::nullopt;
    for (const OpenAnswer& a : openAnswers())
        if (a.document == base && a.digest == digest)
            return a.allowed;
    return std::nullopt;
}

void KTScriptConsent::keep(const KTScriptDocument& document, bool allowed)
{
    const QByteArray digest = scriptsDigest(document.scripts());
    const QString path = document.filePath();
    if (!path.isEmpty()) {
        KTSettings::standard().setValue(settingsKey(path, digest), allowed);
        return;
    }
    KTDocumentBase* base = document.documentBase();
    if (!base)
        return;
    QList<OpenAnswer>& answers = openAnswers();
    // Drops this document's earlier answer, whatever its digest, and the entries of destroyed
    // documents, which leaves at most one entry per open document.
    answers.removeIf([base](const OpenAnswer& a) { return !a.document || a.document == base; });
    answers.append({base, digest, allowed});
}
