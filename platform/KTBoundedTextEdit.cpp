#include "platform/KTBoundedTextEdit.h"

#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <atomic>

namespace {

// Pasted data as the clipboard gave it, read again on the reading thread: its text and HTML as
// the characters they are (a half of a surrogate pair has no UTF-8), every other format as bytes.
struct Formats {
    QStringList names;
    QList<QByteArray> data;
    std::optional<QString> html;
    std::optional<QString> text;

    explicit Formats(const QMimeData* source)
    {
        if (source->hasHtml())
            html = source->html();
        if (source->hasText())
            text = source->text();
        for (const QString& name : source->formats()) {
            if ((html && name == QLatin1String("text/html")) || (text && name.startsWith(QLatin1String("text/plain"))))
                continue;
            names.append(name);
            data.append(source->data(name));
        }
    }
    std::unique_ptr<QMimeData> mimeData() const
    {
        auto mime = std::make_unique<QMimeData>();
        for (qsizetype i = 0; i < names.size(); ++i)
            mime->setData(names.at(i), data.at(i));
        if (html)
            mime->setHtml(*html);
        if (text)
            mime->setText(*text);
        return mime;
    }
};

}  // namespace

struct KTBoundedTextEdit::Paste {
    QTextCursor at;  // where it goes: follows the edits made meanwhile
    std::unique_ptr<KTTextReadJob> job;
    // What the reading thread found of the plain characters (before it hands the rest to Qt).
    struct Found {
        QString plain;
        std::atomic_bool ready{false};
    };
    std::shared_ptr<Found> found = std::make_shared<Found>();
    // Plain text still to go in, a step at a time.
    QString rest;
};

KTBoundedTextEdit::KTBoundedTextEdit(QWidget* parent) : QTextEdit(parent) {}

KTBoundedTextEdit::~KTBoundedTextEdit() = default;

void KTBoundedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    const bool rich = acceptRichText() && (source->hasHtml() || source->hasFormat(QStringLiteral("application/x-qrichtext")));
    if (!rich) {
        const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(source, false);
        insertInSteps(textCursor(), taken->hasText() ? KTSealedTextDocument::boundedPlainText(taken->text()) : QString());
        return;
    }
    auto paste = std::make_unique<Paste>();
    paste->at = textCursor();
    auto formats = std::make_shared<const Formats>(source);
    std::shared_ptr<Paste::Found> found = paste->found;
    paste->job = std::make_unique<KTTextReadJob>(
        [formats, found](QTextDocument* into) {
            const std::unique_ptr<QMimeData> mime = formats->mimeData();
            const std::unique_ptr<QMimeData> taken = KTSealedTextDocument::pastedData(mime.get(), true);
            found->plain = taken->text();
            found->ready.store(true);
            if (!taken->hasHtml())
                return false;
            into->setHtml(taken->html());
            // More than the view lays out at once comes in as its plain characters.
            return KTSealedTextDocument::laysOutAtOnce(*into);
        },
        document()->defaultFont());
    Paste* pending = paste.get();
    connect(paste->job.get(), &KTTextReadJob::finished, this, [this, pending] { pasteRead(pending); });
    pastes_.push_back(std::move(paste));
    pending->job->start();
}

void KTBoundedTextEdit::pasteRead(Paste* paste)
{
    auto it = std::find_if(pastes_.begin(), pastes_.end(), [paste](const auto& p) { return p.get() == paste; });
    if (it == pastes_.end())
        return;
    std::unique_ptr<Paste> done = std::move(*it);
    pastes_.erase(it);
    KTTextReadJob* job = done->job.release();
    job->deleteLater();  // the sender: it goes once its signal has returned
    QTextCursor at = done->at;
    if (std::unique_ptr<KTSealedTextDocument> read = job->takeDocument()) {
        at.insertFragment(QTextDocumentFragment(read.get()));
    } else if (done->found->ready.load()) {
        // Past the bounds, or given up at the deadline: the plain characters.
        insertInSteps(at, KTSealedTextDocument::boundedPlainText(done->found->plain));
        return;
    }
    setTextCursor(at);
    ensureCursorVisible();
    emit pasted();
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
    auto it = std::find_if(pastes_.begin(), pastes_.end(), [paste](const auto& p) { return p.get() == paste; });
    if (it == pastes_.end())
        return;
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
