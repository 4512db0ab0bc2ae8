/*
 * Draws the quick-search list, fills it from the typed text and opens the chosen object. An edit
 * reaches setSearchString, which rebuilds results_ at once and, when the quick pass gives no
 * answer, starts a timer that leads to a background search; dataSearchFinished then rebuilds the
 * results with the hits. rows() turns results_ into numbered, positioned rows that sizing,
 * painting, keys and pointer share, so its cache must be reset whenever results_ changes. Return
 * or a mouse release ends in chooseSelectedRow, which switches the document and closes the pop-up.
 */
#include "queries/DVSearchMenuView.h"

#include "core/data/KTDocumentServices.h"
#include "platform/KTNamedImage.h"
#include "platform/KTNotificationCenter.h"
#include "queries/DVSearchMenuWindow.h"
#include "queries/DVDataSearchThread.h"
#include "queries/DVSearchMenuWorker.h"
#include "core/data/KTDatabase.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

QColor white(double level, double alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QFont systemFont(int size)
{
    QFont font = QApplication::font();
    // The size is in pixels, like the fixed row geometry the text has to fit.
    font.setPixelSize(size);
    return font;
}

// Half-way values round away from zero.
double roundHalfAway(double v)
{
    return std::round(v);
}

}  // namespace

DVSearchMenuView::DVSearchMenuView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the selection would not
    // follow a hovering pointer.
    setMouseTracking(true);
    searchField_ = new DVSearchMenuField(this);
    searchField_->setGeometry(131, 5, 203, 22);
    searchField_->setDelegate(this);
    searchField_->setArrowKeyDelegate(this);
    results_ = DVSearchMenuWorker::makeResults();
    dataSearchTimer_ = new QTimer(this);
    dataSearchTimer_->setSingleShot(true);
    dataSearchTimer_->setInterval(dataSearchDelay);
    connect(dataSearchTimer_, &QTimer::timeout, this, &DVSearchMenuView::startDataSearch);
    dataSearch_ = new DVDataSearchThread(this);
    connect(dataSearch_, &DVDataSearchThread::finished, this, &DVSearchMenuView::dataSearchFinished);
    // Another part of the program (or another process) may ask every open list to redraw.
    connect(&KTNotificationCenter::defaultCenter(), &KTNotificationCenter::posted, this,
            [this](const QString& name, QObject*, const KTDict&) {
                if (name == QLatin1String("Kelto_DVUpdateSearchList"))
                    updateList();
            });
    // The empty service and path match any sender and any object; only the interface and the
    // signal name filter. The string-based SLOT needs updateList to stay a declared slot without
    // parameters.
    QDBusConnection::sessionBus().connect(QString(), QString(), QStringLiteral("org.kelto.Kelto"),
                                          QStringLiteral("Kelto_DVUpdateSearchList"), this, SLOT(updateList()));
}

KTDocumentServices* DVSearchMenuView::document() const
{
    return KTDocumentServices::of(document_.data());
}

void DVSearchMenuView::setDocument(KTDocumentServices* document)
{
    // The base object is kept, not the services pointer; document() looks the services up from it
    // at each use.
    document_ = document ? document->documentBase() : nullptr;
}

void DVSearchMenuView::setSearchString(const QString& text)
{
    searchText_ = text;
    // The timer and the running search belong to the previous text, so both stop before new
    // results are made. Each keystroke thereby restarts the full delay.
    dataSearchTimer_->stop();
    dataSearch_->cancel();
    results_ = DVSearchMenuWorker::makeResults();
    rows_.reset();
    KTDatabase* database = document() ? document()->database() : nullptr;
    DVDataSearchThread::Outcome unsearched;
    // One character, a closed database or one without a path takes the last branch, which never
    // starts the timer. The background search is given the path, so it needs one.
    if (text.size() >= 2 && database && database->isOpen() && !database->path().isEmpty()) {
        // Small documents answer at once; for larger ones everything but the rows of the
        // tables now, and those off this thread when typing pauses.
        const std::optional<DVDataSearchThread::Outcome> quick =
            quickSteps_ > 0 ? DVDataSearchThread::quickSearch(database->handle(), text,
                                                              DVSearchMenuWorker::dataSearchTables(database), quickSteps_)
                            : std::nullopt;
        // Without a quick answer the table list is empty: the other hits show now, and the rows'
        // hits come in when dataSearchFinished repeats the search.
        DVSearchMenuWorker::searchStringWithDataHits(text, document(), results_, quick ? quick->tables : QStringList());
        if (quick)
            unsearched = *quick;
        else
            dataSearchTimer_->start();
    } else {
        DVSearchMenuWorker::searchString(text, document(), results_, &unsearched);
    }
    // This comes before updateList because the height computed there includes the note about
    // unsearched tables.
    setUnsearched(unsearched);
    updateList();
}

void DVSearchMenuView::setUnsearched(const DVDataSearchThread::Outcome& outcome)
{
    // Only the failure is kept; the hits are already in results_. An empty failed list makes the
    // text empty, which also clears the tool tip.
    unsearched_ = DVDataSearchThread::Outcome{{}, outcome.failed, outcome.error, outcome.code};
    setToolTip(unsearchedText());
}

QString DVSearchMenuView::unsearchedText() const
{
    if (unsearched_.failed.isEmpty())
        return QString();
    QStringList quoted;
    for (const QString& table : unsearched_.failed)
        quoted << QStringLiteral("\u201C%1\u201D").arg(table);
    // In the words every reader of the program uses: a read the disk refused is told as one.
    return QStringLiteral("The rows of %1 could not be searched. %2")
        .arg(quoted.join(QStringLiteral(", ")), DBDatabase::failureText(unsearched_.code, unsearched_.error));
}

QRectF DVSearchMenuView::unsearchedRect() const
{
    // The note is placed like the first row of one more kind, with the same step rows() uses: a
    // category gap plus a row height below the last top, or below veryTopMargin when there are no
    // rows. A height of zero tells fittingHeight and paintEvent that there is no note.
    const QList<Row> list = rows();
    const double top = (list.isEmpty() ? veryTopMargin : list.last().top) + heightBetweenCatagories + heightOfItems;
    const QString text = unsearchedText();
    if (text.isEmpty())
        return QRectF(130, top, 0, 0);
    // Wrapped in the list's column, at most four lines (the tool tip holds all of it).
    const QFontMetricsF fm(systemFont(12));
    // 136 is the left edge at 130 plus 6 free on the right, so a view 400 wide wraps at 264. The
    // minimum of 40 keeps the width positive in a very narrow view.
    const double width = std::max(40.0, double(this->width()) - 136);
    const double wrapped = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    // std::clamp requires its lower bound not to exceed the upper one, so heightOfItems must stay
    // within four line spacings of this font.
    return QRectF(130, top, width, std::clamp(wrapped, heightOfItems, 4 * fm.lineSpacing()));
}

bool DVSearchMenuView::dataSearchPending() const
{
    // The wait for typing to pause counts as pending too, not only the search itself.
    return dataSearchTimer_->isActive() || dataSearch_->isBusy();
}

void DVSearchMenuView::startDataSearch()
{
    // The database is looked up again because it may have been closed or replaced during the
    // delay.
    KTDatabase* database = document() ? document()->database() : nullptr;
    if (!database || !database->isOpen())
        return;
    dataSearch_->start(database->path(), searchText_, DVSearchMenuWorker::dataSearchTables(database));
}

void DVSearchMenuView::dataSearchFinished(const QString& text, const DVDataSearchThread::Outcome& outcome)
{
    // An outcome for older text is dropped: one for "ab" that arrives when the field already holds
    // "abc" must not replace the newer list.
    if (text != searchText_)
        return;
    // The whole search again in its own order, the rows' hits in their place: the names and
    // records may have changed since the keystroke, and the ranking keeps its order.
    results_ = DVSearchMenuWorker::makeResults();
    DVSearchMenuWorker::searchStringWithDataHits(text, document(), results_, outcome.tables);
    setUnsearched(outcome);
    rows_.reset();
    updateList();
}

QList<DVSearchMenuView::Row> DVSearchMenuView::rows() const
{
    // The cache holds until rows_ is reset. Numbers run on across kinds and equal the index in the
    // list: two names of one kind followed by one of the next get 0, 1 and 2, and only 0 and 2 are
    // firstOfKind. A kind without hits adds neither a row nor a gap.
    if (rows_)
        return *rows_;
    QList<Row> list;
    double y = veryTopMargin;
    int number = 0;
    for (const QString& kind : DVSearchMenuWorker::kinds()) {
        const QStringList names = DVSearchMenuWorker::rankedList(results_, kind);
        for (int i = 0; i < names.size(); ++i) {
            y += (i == 0 ? heightBetweenCatagories : heightBetweenItems) + heightOfItems;
            list.append(Row{names[i], kind, i == 0, y, number++});
        }
    }
    rows_ = list;
    return list;
}

int DVSearchMenuView::resCount() const
{
    return int(rows().size());
}

int DVSearchMenuView::fittingHeight() const
{
    // The note lies below the last row, so when there is one its bottom alone decides the height.
    if (const QRectF note = unsearchedRect(); note.height() > 0)
        return int(std::ceil(note.bottom() + veryTopMargin));
    const QList<Row> list = rows();
    if (list.isEmpty())
        return emptyHeight;
    return int(list.last().top + veryTopMargin + heightOfItems);
}

void DVSearchMenuView::updateList()
{
    rows_.reset();  // the record may have been filled in place
    update();
    const int height = fittingHeight();
    if (auto* popUp = qobject_cast<DVSearchMenuWindow*>(window()))
        popUp->setHeight(height);  // also sizes this view
    else
        resize(width(), height);
}

// ---- drawing -----------------------------------------------------------------------------------

QPainterPath DVSearchMenuView::bezierPathWithRoundedTopRectInRect(const QRectF& rect, double radius)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // The radius is held to half the shorter side so that the arcs fit: in a 300 by 30 rectangle 4
    // stays 4, but 20 becomes 15.
    const double r = std::min(radius, std::min(w, h) / 2);
    QPainterPath path;
    // Top-left and top-right arcs, then the body below them as a part of its own.
    path.arcMoveTo(QRectF(x, y, 2 * r, 2 * r), 180);
    // A negative sweep runs clockwise, from the left edge up to the top. The second arc is joined
    // by a line along the top, and closing the path draws the straight lower edge at y + r.
    path.arcTo(QRectF(x, y, 2 * r, 2 * r), 180, -90);
    path.arcTo(QRectF(x + w - 2 * r, y, 2 * r, 2 * r), 90, -90);
    path.closeSubpath();
    path.addRect(QRectF(x, y + r, w, h - r));
    path.setFillRule(Qt::WindingFill);
    return path;
}

void DVSearchMenuView::drawResult(QPainter& p, const QString& name, const QString& label, const QImage& icon,
                                  double t, bool selected) const
{
    const double W = width();
    // Zero width stands for no icon: the name then starts at 130 and nothing is drawn for the icon
    // below.
    const QSizeF iconSize = icon.isNull() ? QSizeF(0, 16) : KTNamedImage::size(icon);
    if (selected) {
        // The gradient runs upwards, so stop 0 is the bottom. With the one-pixel lines at t and t
        // + 17 the band is 18 pixels high, which is why texts and icons are centred on 9.
        QLinearGradient band(0, t + 17, 0, t + 1);
        band.setColorAt(0, rgb(0.102, 0.263, 0.953));
        band.setColorAt(1, rgb(0.318, 0.439, 0.965));
        p.fillRect(QRectF(0, t + 1, W, 16), band);
        p.fillRect(QRectF(0, t, W, 1), rgb(0.282, 0.404, 0.918));
        p.fillRect(QRectF(0, t + 17, W, 1), rgb(0.055, 0.216, 0.906));
    }
    if (!label.isEmpty()) {
        const QFont font = systemFont(11);
        const QFontMetricsF fm(font);
        const double w = fm.horizontalAdvance(label);
        p.setFont(font);
        p.setPen(selected ? white(1.0, 0.9) : white(0.3));
        // The label ends at x 117 whatever its length; one 40 wide starts at 77. A font 14 high is
        // drawn from t + 2.
        p.drawText(QRectF(117 - w, t + roundHalfAway(9 - fm.height() / 2), w + 1, fm.height()),
                   Qt::AlignLeft | Qt::AlignTop, label);
    }
    if (!name.isEmpty()) {
        const QFont font = systemFont(12);
        const QFontMetricsF fm(font);
        // An icon 16 wide puts the name at 152, which in a view 400 wide leaves 242 before the
        // text is elided.
        const double left = iconSize.width() > 0 ? 130 + iconSize.width() + 6 : 130;
        const double room = std::max(0.0, W - left - 6);
        p.setFont(font);
        p.setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        p.drawText(QRectF(left, t + roundHalfAway(9 - fm.height() / 2) - 1, room, fm.height()),
                   Qt::AlignLeft | Qt::AlignTop, fm.elidedText(name, Qt::ElideRight, room));
    }
    if (iconSize.width() > 0) {
        // An icon 16 high gets its bottom at t + 17 and so its top at t + 1, level with the inside
        // of the selection band.
        const double bottom = t + 17 + roundHalfAway(9 - iconSize.height() / 2) - 1;
        KTNamedImage::draw(p, icon, QRectF(130, bottom - iconSize.height(), iconSize.width(), iconSize.height()));
    }
}

void DVSearchMenuView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double W = width(), H = height();

    QLinearGradient strip(0, 0, 0, titleHeight);
    strip.setColorAt(0, white(0.91));
    strip.setColorAt(1, white(0.82));
    p.fillPath(bezierPathWithRoundedTopRectInRect(QRectF(0, 0, W, titleHeight), 4), strip);
    // Only the rounded strip needs smooth edges; the one-pixel lines and the columns are drawn
    // sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, 30, W, 1), white(0.49));
    p.fillRect(QRectF(0, 31, labelWidth, H - 31), white(1.0, 0.84));
    p.fillRect(QRectF(124, 31, W - 124, H - 31), white(0.97, 0.84));

    {
        const QFont font = systemFont(13);
        const QFontMetricsF fm(font);
        const QString title = QStringLiteral("Search");
        const double w = fm.horizontalAdvance(title);
        p.setFont(font);
        p.setPen(white(0.3));
        p.drawText(QRectF(118 - w, roundHalfAway(15 - fm.height() / 2), w + 1, fm.height()),
                   Qt::AlignLeft | Qt::AlignTop, title);
    }

    // A selectedRow_ of -1 matches no number, so nothing is highlighted.
    for (const Row& row : rows())
        drawResult(p, row.name, row.firstOfKind ? row.kind : QString(),
                   KTNamedImage::image(QStringLiteral("%1 small").arg(row.kind)), row.top,
                   row.number == selectedRow_);

    // The tables not searched, under the hits: labelled like a kind, never a row to choose.
    if (const QRectF note = unsearchedRect(); note.height() > 0) {
        drawResult(p, QString(), QStringLiteral("Not Searched"), QImage(), note.top(), false);
        p.save();
        // The clip cuts off text beyond the four lines the rectangle allows.
        p.setClipRect(note);
        p.setFont(systemFont(12));
        p.setPen(rgb(0.6, 0.0, 0.0));
        p.drawText(note, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, unsearchedText());
        p.restore();
    }

    // Drawn last so that the column line also crosses the blue band of a selected row.
    p.fillRect(QRectF(labelWidth, 31, 1, H - 31), white(0.84, 0.84));
}

// ---- keys and pointer --------------------------------------------------------------------------

void DVSearchMenuView::controlTextDidChange(QObject* field)
{
    if (auto* f = qobject_cast<QLineEdit*>(field))
        setSearchString(f->text());
}

bool DVSearchMenuView::doCommandBySelector(QObject*, const QByteArray& command)
{
    // A selection outside the list, such as -1 or one left from a longer list, goes to row 0 with
    // either arrow; with three rows, 5 becomes 0. Inside the list it stops at both ends without
    // wrapping. Returning true makes the field drop the key, so Home and End move the selection
    // and not the text cursor.
    const int n = resCount();
    if (command == "moveUp:") {
        if (selectedRow_ < 0 || selectedRow_ > n - 1)
            selectedRow_ = 0;
        else if (selectedRow_ > 0)
            --selectedRow_;
    } else if (command == "moveDown:") {
        if (selectedRow_ < 0 || selectedRow_ > n - 1)
            selectedRow_ = 0;
        else if (selectedRow_ < n - 1)
            ++selectedRow_;
    } else if (command == "scrollToBeginningOfDocument:") {
        selectedRow_ = 0;
    } else if (command == "scrollToEndOfDocument:") {
        selectedRow_ = n - 1;
    } else if (command == "insertNewline:") {
        chooseSelectedRow();
    } else {
        return false;
    }
    update();
    return true;
}

void DVSearchMenuView::arrowKeyMove(int key)
{
    const int n = resCount();
    // From -1, Down selects row 0 and Up does nothing.
    if (key == Qt::Key_Up && selectedRow_ > 0) {
        --selectedRow_;
        update();
    } else if (key == Qt::Key_Down && selectedRow_ < n - 1) {
        ++selectedRow_;
        update();
    }
}

void DVSearchMenuView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        doCommandBySelector(this, "moveDown:");
        break;
    case Qt::Key_Up:
        doCommandBySelector(this, "moveUp:");
        break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        doCommandBySelector(this, "insertNewline:");
        break;
    default:
        // Typing goes on in the field even before it takes the keys over, so that no
        // keystroke made right after the pop-up opened is lost.
        if (searchField() && !searchField()->hasFocus()
            && (!event->text().isEmpty() || event->key() == Qt::Key_Backspace)) {
            // The focus moves before the key is sent on. A key the field ignores comes back here,
            // as this view is its parent, and the hasFocus test then keeps it from being sent down
            // again.
            searchField()->setFocus(Qt::OtherFocusReason);
            QCoreApplication::sendEvent(searchField(), event);
            return;
        }
        event->ignore();
        return;
    }
    event->accept();
}

void DVSearchMenuView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // A pointer in a gap between rows matches none and leaves the selection as it was.
    for (const Row& row : rows()) {
        if (QRectF(0, row.top, width(), heightOfItems).contains(at)) {
            selectedRow_ = row.number;
            break;
        }
    }
    update();
}

void DVSearchMenuView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this view receive the matching release, which does the choosing.
    event->accept();
}

void DVSearchMenuView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    chooseSelectedRow();
}

void DVSearchMenuView::setSelectedRowLater(int row, int delay)
{
    // With this view as the context object, a call still waiting is dropped when the view is
    // destroyed.
    QTimer::singleShot(delay, this, [this, row] {
        selectedRow_ = row;
        update();
    });
}

void DVSearchMenuView::chooseSelectedRow()
{
    // Clearing the selection first gives the flash its dark start; the three delayed calls then
    // follow one flashDelay apart. If the number matches no row, nothing is switched and the
    // pop-up stays open.
    const int chosen = selectedRow_;
    selectedRow_ = -1;
    update();
    // The chosen row flashes: on, off, on.
    setSelectedRowLater(chosen, flashDelay);
    setSelectedRowLater(-1, 2 * flashDelay);
    setSelectedRowLater(chosen, 3 * flashDelay);
    // rows() returns a copy, so the loop and the row's strings stay valid even if switching the
    // document rebuilds the list.
    for (const Row& row : rows()) {
        if (row.number == chosen) {
            switchToObject(row.name, row.kind);
            return;
        }
    }
}

void DVSearchMenuView::switchToObject(const QString& name, const QString& type)
{
    // The type is a kind name as rows() stores it. One that matches no branch switches nothing,
    // but the pop-up still closes, as it does without a document.
    if (KTDocumentServices* doc = document()) {
        if (type == QLatin1String("Tables"))
            doc->switchToTableEditView(name);
        else if (type == QLatin1String("Queries"))
            doc->switchToQueryView(name);
        else if (type == QLatin1String("Forms"))
            doc->switchToFormDataView(name);
        else if (type == QLatin1String("Reports"))
            doc->switchToReportView(name);
        else if (type == QLatin1String("Scripts"))
            doc->switchToScriptView(name);
    }
    if (auto* popUp = qobject_cast<DVSearchMenuWindow*>(window()))
        popUp->doClose();
}
