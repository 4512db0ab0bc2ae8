#include "platform/KTBoundedTextEdit.h"

#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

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
        if (taken->hasText()) {
            textCursor().insertText(KTSealedTextDocument::boundedPlainText(taken->text()));
            ensureCursorVisible();
        }
        emit pasted();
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
            return true;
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
        if (!done->found->plain.isEmpty())
            at.insertText(KTSealedTextDocument::boundedPlainText(done->found->plain));
    }
    setTextCursor(at);
    ensureCursorVisible();
    emit pasted();
}
