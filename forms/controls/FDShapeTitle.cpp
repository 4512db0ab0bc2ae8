/*
 * Finds or makes the shared title for one archive and font, has a job measure it, and draws what
 * the outcome allows. of() looks it up in a map of weak pointers and moves it to the front of a
 * short queue of strong ones, so a title lives while a caller or the queue holds it. read() starts
 * the job, tried() turns its outcome into a state and emits changed(), and draw() paints the
 * document or picture that tried() left. The map, queue and budget are statics without a lock, so
 * use them from one thread.
 */
#include "forms/controls/FDShapeTitle.h"

#include "platform/KTSealedTextDocument.h"
#include "platform/KTTextReadJob.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// -1: a tenth of the editing budget (a title is laid out at every showing of its form, many on one).
int budgetMs = -1;

QHash<QByteArray, std::weak_ptr<FDShapeTitle>>& titles()
{
    static auto* all = new QHash<QByteArray, std::weak_ptr<FDShapeTitle>>;  // never destroyed: the program's end uses it
    return *all;
}

// The titles shown last are kept a while after their shapes went (a copy, an undo, a form shown
// again finds them).
constexpr std::size_t kKept = 16;
std::deque<std::shared_ptr<FDShapeTitle>>& kept()
{
    static auto* recent = new std::deque<std::shared_ptr<FDShapeTitle>>;
    return *recent;
}

// The font is part of the key because the layout depends on it: one archive in two fonts makes two
// titles.
QByteArray keyOf(const QByteArray& archived, const QFont& font)
{
    return archived + '\0' + font.toString().toUtf8();
}

}  // namespace

// A negative budgetMs means none was set; an editing budget of 250 then gives 25. Zero counts as
// set.
int FDShapeTitle::budget() { return budgetMs >= 0 ? budgetMs : KTTextReadJob::editingBudget() / 10; }

void FDShapeTitle::setBudget(int milliseconds) { budgetMs = milliseconds; }

void FDShapeTitle::forgetAll()
{
    // A title that a caller still holds outlives this, but of() no longer finds it and makes a new
    // one.
    kept().clear();
    titles().clear();
}

std::shared_ptr<FDShapeTitle> FDShapeTitle::of(const KTAttributedString& title, const QFont& font)
{
    // The titles kept (their fonts, their layouts) go before the application object's fonts do.
    static const bool forgotten = [] {
        qAddPostRoutine(&FDShapeTitle::forgetAll);
        return true;
    }();
    Q_UNUSED(forgotten);
    const QByteArray archived = KTTextReadJob::attributedText(QVariant::fromValue(title));
    const QByteArray key = keyOf(archived, font);
    // An unknown key gives an empty weak pointer, so lock() is null both for a title never seen
    // and for one already gone.
    std::shared_ptr<FDShapeTitle> shown = titles().value(key).lock();
    if (!shown) {
        shown.reset(new FDShapeTitle(title, font, archived));
        // Expired entries are swept only when a title is added, which keeps the map from growing
        // with titles long gone.
        titles().removeIf([](const auto& entry) { return entry.value().expired(); });
        titles().insert(key, shown);
    }
    std::deque<std::shared_ptr<FDShapeTitle>>& recent = kept();
    // Taken out before it is put in front, a title stands in the queue once. With 16 kept, showing
    // the last one again leaves 16; a new one makes 17, and the one shown longest ago drops out.
    recent.erase(std::remove(recent.begin(), recent.end(), shown), recent.end());
    recent.push_front(shown);
    if (recent.size() > kKept)
        recent.pop_back();
    return shown;
}

FDShapeTitle::FDShapeTitle(const KTAttributedString& title, const QFont& font, const QByteArray& archived)
    : title_(title)
    , font_(font)
    , archived_(archived)
{
    // Without an archive there is nothing to measure: the state leaves Reading here, so read()
    // never starts a job.
    if (archived_.isEmpty()) {
        shown_ = Shown::Plain;
        word_ = tr("This title could not be read: it is shown as plain text. Its stored formatting stays as it is.");
    }
}

FDShapeTitle::~FDShapeTitle() = default;

void FDShapeTitle::read()
{
    if (job_ || shown_ != Shown::Reading)
        return;
    KTTextReadJob::Geometry geometry;
    geometry.title = true;
    geometry.font = font_;
    // The function captures this copy and not the title itself, so it holds no pointer to an
    // object of the window's thread.
    const QByteArray archived = archived_;
    job_ = std::make_unique<KTTextReadJob>(KTTextReadJob::Text{title_.string(), false, archived_}, geometry,
                                           [archived](QTextDocument* into) {
                                               // The title is read anew from its archive: nothing of
                                               // the shape's own is shared with this thread.
                                               KTTextReaderWire::titleDocument(into);
                                               const QVariant text = KTTextReadJob::attributedFrom(archived);
                                               return text.isValid() && text.value<KTAttributedString>().writeToDocument(into);
                                           });
    job_->setBudget(budget());
    // Connected before start(), so that the answer cannot come before anyone listens.
    connect(job_.get(), &KTTextReadJob::finished, this, &FDShapeTitle::tried);
    job_->start();
}

void FDShapeTitle::tried()
{
    // The job is the sender: it goes once its signal has returned.
    KTTextReadJob* job = job_.release();
    job->deleteLater();
    // The reference holds to the end of this method, as deleteLater() frees the job only once
    // control is back in the event loop.
    const KTTextReaderWire::Answer& answer = job->answer();
    size_ = QSizeF(answer.width, answer.height);
    switch (job->outcome()) {
    case KTTextReadJob::Outcome::Editable:
        // Even an Editable outcome may bring no document; the title then falls through to plain
        // text.
        if (std::unique_ptr<KTSealedTextDocument> read = job->takeDocument()) {
            // Measured cheap: laid out here once, drawn from this layout at every showing.
            read->setTextWidth(read->idealWidth());
            size_ = read->size();
            document_ = std::move(read);
            shown_ = Shown::Formatted;
            break;
        }
        shown_ = Shown::Plain;
        word_ = tr("This title's formatting could not be read: it is shown as plain text. Its stored formatting "
                   "stays as it is.");
        break;
    case KTTextReadJob::Outcome::Costly: {
        const QList<QByteArray> pictures = job->takePages();
        QImage picture = pictures.isEmpty() ? QImage() : QImage::fromData(pictures.first(), "PNG");
        if (!picture.isNull()) {
            // The ratio shrinks pixels to the title's own units: at a ratio of 2, a picture 400
            // pixels wide is drawn 200 wide.
            picture.setDevicePixelRatio(KTTextReaderWire::titlePictureScale(KTTextReaderWire::titlePictureArea(size_)));
            picture_ = picture;
            shown_ = Shown::Picture;
            break;
        }
        shown_ = Shown::Plain;
        word_ = tr("This title's formatting takes too long to lay out: it is shown as plain text. Its stored "
                   "formatting stays as it is.");
        break;
    }
    case KTTextReadJob::Outcome::TooTall:
        shown_ = Shown::Plain;
        word_ = tr("This title's formatting asks for more height than a layout holds: it is shown as plain text. "
                   "Its stored formatting stays as it is.");
        break;
    case KTTextReadJob::Outcome::PastBounds:
    case KTTextReadJob::Outcome::TimedOut:
        shown_ = Shown::Plain;
        word_ = tr("This title's formatting is more than a form can show at once: it is shown as plain text. Its "
                   "stored formatting stays as it is.");
        break;
    default:
        shown_ = Shown::Plain;
        word_ = tr("This title's formatting could not be read: it is shown as plain text. Its stored formatting "
                   "stays as it is.");
    }
    // Emitted last and for every outcome, so a listener finds the state, size and word already
    // settled.
    emit changed();
}

void FDShapeTitle::draw(QPainter& painter, const QSizeF& room, const QColor& text) const
{
    if (shown_ != Shown::Formatted && shown_ != Shown::Picture)
        return;
    // Centred; a title larger than the room shows from its start.
    auto offset = [](qreal roomLength, qreal titleLength) {
        // A title 61 wide in a room of 100 starts at 19, rounded down to a whole unit; one 120
        // wide starts at 0.
        return titleLength <= roomLength ? std::floor((roomLength - titleLength) / 2) : 0.0;
    };
    const QPointF at(offset(room.width(), size_.width()), offset(room.height(), size_.height()));
    painter.save();
    // Set before the translation, as the room is given in the caller's coordinates. Intersecting
    // keeps the clip the caller had.
    painter.setClipRect(QRectF(QPointF(0, 0), room), Qt::IntersectClip);
    painter.translate(at);
    if (document_) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, text);
        // The origin now lies at the title's corner, so the room starts at minus the offset.
        context.clip = QRectF(-at, room);
        document_->documentLayout()->draw(&painter, context);
    } else {
        painter.drawImage(QPointF(0, 0), picture_);
    }
    painter.restore();
}
