#include "platform/KTBoundedTextEdit.h"

#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>

struct KTBoundedTextEdit::Paste {
    QTextCursor at;  // where it goes: follows the edits made meanwhile, in the text it was made for
    std::unique_ptr<KTTextReadJob> job;
    // The plain characters of what was pasted.
    QString plain;
    // Plain text still to go in, a step at a time.
    QString rest;
};

KTBoundedTextEdit::KTBoundedTextEdit(QWidget* parent) : QTextEdit(parent) {}

KTBoundedTextEdit::~KTBoundedTextEdit() = default;

std::vector<std::unique_ptr<KTBoundedTextEdit::Paste>>::iterator KTBoundedTextEdit::find(Paste* paste)
{
    return std::find_if(pastes_.begin(), pastes_.end(), [paste](const auto& p) { return p.get() == paste; });
}

void KTBoundedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    const QString qtRichText = QStringLiteral("application/x-qrichtext");
    const bool rich = acceptRichText() && (source->hasHtml() || source->hasFormat(qtRichText));
    auto paste = std::make_unique<Paste>();
    paste->at = textCursor();
    KTTextReadJob::Text tried;
    KTTextReadJob::Read read;
    if (rich) {
        const QString html = source->hasFormat(qtRichText)
                                 ? QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") + QString::fromUtf8(source->data(qtRichText))
                                 : source->html();
        tried = {html, false};
        // The plain characters, should the formatting not come in: the clipboard's, else those the
        // bounded reader finds in the HTML.
        const std::unique_ptr<QMimeData> plain = KTSealedTextDocument::pastedData(source, false);
        paste->plain = plain->hasText() ? plain->text() : KTSealedTextDocument::plainOfHtml(html);
        read = [html](QTextDocument* into) {
            const std::optional<QString> bounded = KTSealedTextDocument::boundedHtml(html);
            if (!bounded)
                return false;
            into->setHtml(*bounded);
            return true;
        };
    } else {
        const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(source, false);
        paste->plain = taken->hasText() ? taken->text() : QString();
        if (paste->plain.isEmpty())
            return;
        tried = {paste->plain, true};
    }
    KTTextReaderWire::Geometry geometry;
    if (pasteGeometry_) {
        geometry = pasteGeometry_();
    } else {
        geometry.width = viewport()->width();
        geometry.font = document()->defaultFont();
    }
    paste->job = std::make_unique<KTTextReadJob>(tried, geometry, read);
    Paste* pending = paste.get();
    connect(paste->job.get(), &KTTextReadJob::finished, this, [this, pending] { pasteRead(pending); });
    pastes_.push_back(std::move(paste));
    pending->job->start();
}

void KTBoundedTextEdit::pasteRead(Paste* paste)
{
    auto it = find(paste);
    if (it == pastes_.end())
        return;
    std::unique_ptr<Paste> done = std::move(*it);
    pastes_.erase(it);
    KTTextReadJob* job = done->job.release();
    job->deleteLater();  // the sender: it goes once its signal has returned
    QTextCursor at = done->at;
    // The text it was pasted into is no longer the view's: it is given up.
    if (at.document() != document()) {
        emit pasted();
        return;
    }
    const std::unique_ptr<KTSealedTextDocument> read = job->takeDocument();
    // Once a paste went to the keeper, the ones still coming go there too: the keeper's text is
    // the one they end up in.
    if (job->outcome() == KTTextReadJob::Outcome::Editable && !keeping_
        && (!read || KTSealedTextDocument::laysOutAtOnce(*read))) {
        if (read) {
            at.insertFragment(QTextDocumentFragment(read.get()));
        } else {
            insertInSteps(at, done->plain);
            return;
        }
        setTextCursor(at);
        ensureCursorVisible();
        emit pasted();
        return;
    }
    keep(at, read.get(), done->plain);
    emit pasted();
}

// A paste the view does not lay out at once: its owner stores it whole, else its plain
// characters go in, long paragraphs in pieces.
void KTBoundedTextEdit::keep(const QTextCursor& at, const QTextDocument* formatted, const QString& plain)
{
    if (pasteKeeper_) {
        keeping_ = !pastes_.empty();
        pasteKeeper_(at, formatted, plain);
        return;
    }
    insertInSteps(at, KTSealedTextDocument::boundedPlainText(plain));
}

void KTBoundedTextEdit::keepPastes()
{
    keeping_ = false;
    std::vector<std::unique_ptr<Paste>> pending = std::move(pastes_);
    pastes_.clear();
    for (const std::unique_ptr<Paste>& paste : pending) {
        if (paste->at.document() != document())
            continue;
        if (paste->job) {
            paste->job.reset();  // its reader is killed
            if (pasteKeeper_) {
                pasteKeeper_(paste->at, nullptr, paste->plain);
                continue;
            }
            paste->rest = KTSealedTextDocument::boundedPlainText(paste->plain);
        }
        QTextCursor at = paste->at;
        at.joinPreviousEditBlock();
        at.insertText(paste->rest);
        at.endEditBlock();
    }
    if (!pending.empty())
        emit pasted();
}

void KTBoundedTextEdit::cancelPastes()
{
    keeping_ = false;
    pastes_.clear();  // their readers are killed
}

// A long text goes in a step at a time, each laid out in a turn of its own (Qt lays out what
// was put in at once), as one edit to undo.
void KTBoundedTextEdit::insertInSteps(QTextCursor at, const QString& text)
{
    auto paste = std::make_unique<Paste>();
    paste->at = at;
    paste->rest = text;
    Paste* pending = paste.get();
    pastes_.push_back(std::move(paste));
    insertStep(pending, true);
}

void KTBoundedTextEdit::insertStep(Paste* paste, bool first)
{
    auto it = find(paste);
    if (it == pastes_.end())
        return;
    if (paste->at.document() != document()) {
        pastes_.erase(it);
        emit pasted();
        return;
    }
    qsizetype step = std::min(paste->rest.size(), kPasteStep);
    if (step < paste->rest.size() && step > 0 && paste->rest.at(step - 1).isHighSurrogate())
        --step;  // never between the halves of a character
    if (first)
        paste->at.beginEditBlock();
    else
        paste->at.joinPreviousEditBlock();
    paste->at.insertText(paste->rest.left(step));
    paste->at.endEditBlock();
    paste->rest.remove(0, step);
    setTextCursor(paste->at);
    ensureCursorVisible();
    if (paste->rest.isEmpty()) {
        pastes_.erase(it);
        emit pasted();
        return;
    }
    emit pasted();
    QTimer::singleShot(0, this, [this, paste] { insertStep(paste, false); });
}
