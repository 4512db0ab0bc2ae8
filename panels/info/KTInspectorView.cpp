/*
 * Turns an object's record into a page of labelled facts and writes the label and the notes back
 * to it. reloadData fills the parallel lists keys_ and cells_, where an empty key with a null cell
 * marks a separator. layOut walks both lists to work out the frames, the ideal height and the
 * place of the notes, and draws on the same walk when it gets a painter. It is run at the fixed
 * ideal width; painting and mouse handling convert between that and the widget's real width. Both
 * writers refuse a record that is no longer current and end in recordChanged.
 */
#include "panels/info/KTInspectorView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "core/util/DVListFunctions.h"
#include "core/util/RNL.h"
#include "panels/info/KTInfoController.h"
#include "panels/info/KTInfoView.h"
#include "panels/info/KTInspectorLabelPickerCell.h"
#include "panels/info/KTInspectorNotesTextView.h"
#include "panels/info/KTInspectorTextCell.h"
#include "platform/KTAttributedString.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTImage.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "toolkit/controls/KTControlFont.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <cmath>

const double KTInspectorView_ArrowWidth = 10;
const double KTInspectorView_HeaderHeight = 50;

namespace {

// Added below the facts to give idealHeight_, so the page grows with the facts while the notes
// keep their height.
constexpr double kNotesHeight = 118;

// The order ties a label's index to its stored name. labelIndex reads through this table and
// selectedLabel writes through it, so 2 and "yellow" belong together in both directions.
const char* const kLabelNames[7] = {"red", "orange", "yellow", "green", "blue", "purple", "gray"};

QColor white(double level, double alpha) { return QColor::fromRgbF(level, level, level, alpha); }

QFont factFont() { return KTControlFont::boldSystem(11); }
QFont titleFont() { return KTControlFont::boldSystem(16); }

// An etched line: a dark row with a light row directly below it. It starts at x 10, right of the
// strip the arrow takes.
void lineAt(QPainter& p, double y, double width)
{
    p.fillRect(QRectF(10, y, width - 10, 1), white(0, 0.07));
    p.fillRect(QRectF(10, y + 1, width - 10, 1), white(1, 0.17));
}

}  // namespace

KTInspectorView::KTInspectorView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KTInspectorView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::ClickFocus);
    textView_ = new KTInspectorNotesTextView(this);
    connect(textView_, &QTextEdit::textChanged, this, &KTInspectorView::textDidChange);
    // Needs textView_ to exist, since layOut places it. With no keys yet, idealHeight_ comes to 62
    // + 3 + 118 = 183.
    layOut(idealWidth(), nullptr);
}

KTInspectorView::~KTInspectorView() = default;

QPainterPath KTInspectorView::almostRoundedBezierPathInRect(const QRectF& rect, double radius, bool addArrow)
{
    return KTInfoView::almostRoundedBezierPathInRect(rect, radius, addArrow);
}

// ---- facts -----------------------------------------------------------------------------------

int KTInspectorView::labelIndex(const QVariant& label)
{
    // An invalid variant converts to an empty string, and "clear" is not among the names, so both
    // give -1.
    const QString name = label.toString();
    for (int i = 0; i < 7; ++i)
        if (name.compare(QLatin1String(kLabelNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString KTInspectorView::plainText(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<KTAttributedString>())
        return value.value<KTAttributedString>().string();
    return value.toString();
}

KTInspectorView::Figures KTInspectorView::figuresOfText(const QString& text)
{
    Figures f;
    // Counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as
    // two.
    f.characters = uint(text.size());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    int start = 0;
    while (words.toNextBoundary() != -1) {
        const int end = words.position();
        // A stretch between two boundaries counts as a word when it holds at least one letter or
        // digit. "Hi, 42!" splits into "Hi", ",", a space, "42" and "!", which gives 2.
        if (words.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            for (int i = start; i < end; ++i) {
                if (text.at(i).isLetterOrNumber()) {
                    ++f.words;
                    break;
                }
            }
        }
        // Moves on at every boundary, also after spaces and punctuation, so that the next stretch
        // begins exactly where this one ended.
        start = end;
    }
    // Paragraphs: runs ended by a line or paragraph separator; a final separator ends the last.
    if (!text.isEmpty()) {
        QString normal = text;
        // Has to come before the single replacements below: a lone "\r" also becomes "\n", and a
        // Windows line end would otherwise count as two paragraphs.
        normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (QChar c : {QChar('\r'), QChar(0x2029)})
            normal.replace(c, QChar('\n'));
        // "a\nb" has one separator and an open last paragraph, 1 + 1 = 2; "a\nb\n" has two
        // separators and nothing after them, 2 + 0 = 2. Empty text never gets here and keeps 0.
        f.paragraphs = uint(normal.count(QChar('\n')) + (normal.endsWith(QChar('\n')) ? 0 : 1));
    }
    // Pages are parted by form feeds (character 12), so text without one, even empty text, is one
    // page.
    f.pages = uint(text.count(QChar(12)) + 1);
    return f;
}

QString KTInspectorView::lastPathComponent(const QString& text)
{
    QString s = text;
    while (s.size() > 1 && s.endsWith(QChar('/')))
        s.chop(1);
    // A text of slashes alone has shrunk to "/" by now. It is returned as it is, because the cut
    // below would leave nothing of it.
    if (s == QLatin1String("/"))
        return s;
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text.
    return s.mid(s.lastIndexOf(QChar('/')) + 1);
}

// Gathers the facts in three local groups first and joins them afterwards, because whether a
// separator is needed depends on which groups turned out empty. Without a controller or a record
// the page keeps what it showed before.
void KTInspectorView::reloadData()
{
    if (!controller_)
        return;
    const KTDict d = controller_->dict();
    if (d.isNull())
        return;
    const QString kind = controller_->singularType();
    QList<std::pair<QString, Cell>> group1, group2, group3;
    auto text = [](const QString& s) { return std::make_shared<KTInspectorTextCell>(s); };

    group1.append({QStringLiteral("Kind"), text(kind)});
    if (d.contains(QStringLiteral("Meta: Creator")))
        group1.append({RNL("Creator"), text(lastPathComponent(d.string(QStringLiteral("Meta: Creator"))))});
    KTDateFormatter dates;
    dates.setDateStyle(KTDateFormatter::LongStyle);
    dates.setTimeStyle(KTDateFormatter::ShortStyle);
    const std::pair<const char*, const char*> dateKeys[] = {{"Meta: Date Created", "Date Created"},
                                                           {"Meta: Date Modified", "Date Modified"}};
    // Where the long date does not fit the page, a shorter style of the same date does.
    KTDateFormatter medium, brief;
    medium.setDateStyle(KTDateFormatter::MediumStyle);
    medium.setTimeStyle(KTDateFormatter::ShortStyle);
    brief.setDateStyle(KTDateFormatter::ShortStyle);
    brief.setTimeStyle(KTDateFormatter::ShortStyle);
    for (const auto& [key, label] : dateKeys)
        if (d.contains(QLatin1String(key))) {
            const QDateTime when = d.value(QLatin1String(key)).toDateTime();
            auto cell = text(dates.stringFromDate(when));
            // The order matters: textForWidth takes the first form that fits, so the medium style
            // has to stand before the brief one.
            cell->setShorterForms({medium.stringFromDate(when), brief.stringFromDate(when)});
            group1.append({RNL(label), cell});
        }
    // Added even when the record has no label, so that one can be chosen; index -1 then stands for
    // no colour.
    auto picker = std::make_shared<KTInspectorLabelPickerCell>();
    picker->setSelectedIndex(labelIndex(d.value(QStringLiteral("Meta: Label"))));
    group1.append({RNL("Label"), picker});

    const QString contentTable = d.string(QStringLiteral("Content Table"));
    // At most one branch runs. The last one serves any other kind whose record names a content
    // table.
    if (DVIsCaseInsensitiveLike(kind, QStringLiteral("Table*"))) {
        KTDocumentServices* doc = controller_->document();
        KTDatabase* db = doc ? doc->database() : nullptr;
        const QString name = d.string(QStringLiteral("Name"));
        // How many rows a table holds is its data: shown where the login may read it.
        const bool readable = KTDocumentRights::may(doc, KTDocumentRights::Right::Open, QStringLiteral("Table"), name);
        // Stays 0 without a database, a name or the right to open the table. The fact is then left
        // out, just as it is for an empty table, so the page does not tell these cases apart.
        const qint64 rows = db && readable && d.contains(QStringLiteral("Name")) ? db->rowCountForTable(name) : 0;
        if (rows != 0)
            group2.append({RNL("Row Count"), text(QString::number(quint64(rows)))});
    } else if (DVIsCaseInsensitiveLike(kind, QStringLiteral("Report*"))) {
        if (d.contains(QStringLiteral("Attributed String"))) {
            const Figures f = figuresOfText(plainText(d.value(QStringLiteral("Attributed String"))));
            group2.append({RNL("Characters"), text(QString::number(f.characters))});
            group2.append({RNL("Words"), text(QString::number(f.words))});
            group2.append({RNL("Paragraphs"), text(QString::number(f.paragraphs))});
            group2.append({RNL("Pages"), text(QString::number(f.pages))});
        }
        if (d.contains(QStringLiteral("Content Table")))
            group3.append({RNL("Content Table"), text(lastPathComponent(contentTable))});
    } else if (DVIsCaseInsensitiveLike(kind, QStringLiteral("Quer*"))) {
        if (d.contains(QStringLiteral("Table Name")))
            group2.append({RNL("Content Table"), text(lastPathComponent(d.string(QStringLiteral("Table Name"))))});
    } else if (d.contains(QStringLiteral("Content Table"))) {
        group2.append({RNL("Content Table"), text(lastPathComponent(contentTable))});
    }
    if (d.contains(QStringLiteral("Meta: Imported From")))
        group3.append({RNL("Imported From"), text(lastPathComponent(d.string(QStringLiteral("Meta: Imported From"))))});

    // Both lists are emptied and refilled together, since layOut pairs them by index.
    keys_.clear();
    cells_.clear();
    auto add = [this](const QList<std::pair<QString, Cell>>& group) {
        for (const auto& [key, cell] : group) {
            keys_ << key;
            cells_ << cell;
        }
    };
    auto separator = [this] {
        keys_ << QString();
        cells_ << Cell();
    };
    add(group1);
    // One line sets the first group off from whatever follows; the second line is needed only when
    // groups 2 and 3 both have facts. With group 2 empty and group 3 filled there is one line, not
    // two in a row.
    if (!group2.isEmpty() || !group3.isEmpty())
        separator();
    add(group2);
    if (!group2.isEmpty() && !group3.isEmpty())
        separator();
    add(group3);

    const QString name = d.string(QStringLiteral("Name"));
    if (!name.isEmpty())
        title_ = name;
    // Replacing the text makes the editor emit textChanged, which runs textDidChange. Without this
    // flag, merely showing an object would write its notes back and mark the document changed.
    settingNotes_ = true;
    textView_->setNotes(d.string(QStringLiteral("Meta: Notes")));
    settingNotes_ = false;
    if (!controller_->bigIcon().isNull())
        bigicon_ = controller_->bigIcon();
    // The number of facts may differ from before, so the ideal height and the place of the notes
    // are worked out again before the repaint.
    layOut(idealWidth(), nullptr);
    update();
}

// ---- writers ---------------------------------------------------------------------------------

void KTInspectorView::recordChanged()
{
    if (KTDocumentServices* doc = controller_ ? controller_->document() : nullptr) {
        if (KTNewSourceList* list = doc->sourceList())
            list->reloadData();
        // Notes and labels are part of the document: closing it must offer to save them.
        doc->setChanged(true);
    }
    update();
}

void KTInspectorView::textDidChange()
{
    // Notes shown cut are never written back (they would lose what is not shown).
    if (settingNotes_ || !controller_ || textView_->notesCut())
        return;
    KTDict d = controller_->dict();
    if (d.isNull())
        return;
    // An object deleted while its page shows keeps nothing typed: the popover goes.
    if (!controller_->recordIsCurrent()) {
        controller_->closeUp();
        return;
    }
    // Stores the whole text at every change, so no later commit is needed when the page closes.
    d.set(QStringLiteral("Meta: Notes"), textView_->toPlainText());
    recordChanged();
}

void KTInspectorView::selectedLabel(int index)
{
    if (!controller_)
        return;
    KTDict d = controller_->dict();
    if (d.isNull())
        return;
    // Same rule as for the notes: a label chosen for an object that is gone is dropped and the
    // popover closes.
    if (!controller_->recordIsCurrent()) {
        controller_->closeUp();
        return;
    }
    // "clear" is stored as a value of its own, apart from having no entry, though labelIndex reads
    // it back as -1.
    if (index >= 0 && index <= 6)
        d.set(QStringLiteral("Meta: Label"), QLatin1String(kLabelNames[index]));
    else if (index == -1)
        d.set(QStringLiteral("Meta: Label"), QStringLiteral("clear"));
    else
        d.remove(QStringLiteral("Meta: Label"));
    recordChanged();
}

// ---- layout and drawing ----------------------------------------------------------------------

void KTInspectorView::drawText(QPainter& p, const QString& text, const QFont& font, const QRectF& rect, int flags) const
{
    const QFontMetricsF fm(font);
    // Elided once, so that the etch and the text above it show the same letters.
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
    p.setFont(font);
    p.setPen(white(1, 0.5));
    // The light copy goes first; drawn second, it would cover parts of the dark text.
    p.drawText(rect.translated(0, 1), flags, shown);
    p.setPen(white(0.3, 1));
    p.drawText(rect, flags, shown);
}

QSizeF KTInspectorView::idealSize()
{
    // idealHeight_ depends on the present keys, which setKeys changes without a new layout, so it
    // is refreshed before it is returned.
    layOut(idealWidth(), nullptr);
    return QSizeF(idealWidth(), idealHeight_);
}

// Measuring and drawing share this one walk, so what is painted cannot drift from cellFrames_ and
// idealHeight_. A null painter means measure only.
void KTInspectorView::layOut(double width, QPainter* p)
{
    const QFontMetricsF factMetrics(factFont());
    const QFontMetricsF titleMetrics(titleFont());
    double keyWidth = 0;
    // The widest key, colon included, sets the column for the whole page, so the values line up
    // across the groups.
    for (const QString& key : keys_)
        keyWidth = std::max(keyWidth, factMetrics.horizontalAdvance(key + QLatin1Char(':')));
    // The facts start 12 points below the header line that paintEvent draws at y 50.
    double y = 62;
    cellFrames_.clear();
    for (int i = 0; i < keys_.count(); ++i) {
        const QString& key = keys_.at(i);
        if (key.isEmpty()) {
            if (p)
                lineAt(*p, y + 2, width);
            // The null rectangle keeps cellFrames_ in step with the indices of keys_ and cells_.
            cellFrames_ << QRectF();
            y += 14;
            continue;
        }
        // setKeys and setCells are separate calls, so the keys may outnumber the cells; the walk
        // stops at the first key without a partner.
        if (i >= cells_.count())
            break;
        const Cell cell = cells_.at(i);
        if (!cell) {
            cellFrames_ << QRectF();
            continue;
        }
        const double keyHeight = factMetrics.height();
        // With a widest key of 80 points the keys end at 108 and the values start at 114. The
        // frame is then 297 - 114 - 18 = 165 wide and ends 18 points before the right edge.
        const double x = std::round(28 + keyWidth + 6);
        const QRectF frame(x, std::round(y), std::round(width - x - 18), std::round(titleMetrics.height()));
        cellFrames_ << frame;
        if (p) {
            drawText(*p, key + QLatin1Char(':'), factFont(), QRectF(0, y, 28 + keyWidth, keyHeight),
                     Qt::AlignRight | Qt::AlignTop);
            cell->drawWithFrame(*p, frame, this);
        }
        y += keyHeight + 8;
    }
    y += 3;
    if (p) {
        p->fillRect(QRectF(10, y - 1, width - 10, 1), white(0, 0.07));
        p->setPen(QPen(white(1, 0.34), 1));
        p->setBrush(Qt::NoBrush);
        // paintEvent clips to the bubble, and that clip would cut away the outer part of the
        // outline's stroke. The half-point inset puts the one-point line on whole pixels at normal
        // scale.
        p->setClipping(false);
        p->drawPath(almostRoundedBezierPathInRect(QRectF(0.5, 0.5, width - 1, height() - 1), 5, true));
    }
    idealHeight_ = y + kNotesHeight;
    const QRect notes(int(KTInspectorView_ArrowWidth), int(std::round(y)), int(width - KTInspectorView_ArrowWidth),
                      int(kNotesHeight));
    // layOut also runs inside paintEvent, so the notes view is moved and masked only when its
    // place has really changed.
    if (textView_->geometry() != notes) {
        textView_->setGeometry(notes);
        // The bubble's rounded bottom corners cut the paper too.
        QPainterPath shape;
        // The shape begins 10 points above the view, so its upper round corners fall outside and
        // just the bottom ones are cut.
        shape.addRoundedRect(QRectF(0, -10, notes.width(), notes.height() + 10), 5, 5);
        textView_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void KTInspectorView::resizeEvent(QResizeEvent*)
{
    const double scale = width() / idealWidth();
    // The painter's scaling does not reach a child widget, so the notes are hidden until the page
    // has its full width; 0.999 leaves room for rounding. At 195 points the scale is about 0.66
    // and they stay hidden.
    textView_->setVisible(scale >= 0.999);
    layOut(idealWidth(), nullptr);
}

QPainterPath KTInspectorView::outline() const
{
    // The same stretch, across only, that paintEvent applies to its painter; the two must agree
    // for the outline to match what is drawn.
    return QTransform::fromScale(width() / idealWidth(), 1)
        .map(almostRoundedBezierPathInRect(QRectF(0, 0, idealWidth(), height()), 5, true));
}

void KTInspectorView::paintEvent(QPaintEvent*)
{
    const double scale = width() / idealWidth();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on coordinates are those of the full 297-point page, whatever the widget's width.
    p.scale(scale, 1);
    const double w = idealWidth();
    const QRectF bounds(0, 0, w, height());

    const QPainterPath bubble = almostRoundedBezierPathInRect(bounds, 5, true);
    // Set before the background is filled, so that texture and sheen take the bubble's shape.
    p.setClipPath(bubble);
    const QPixmap texture = KTImage::named(QStringLiteral("KTInspectorBackground"));
    if (!texture.isNull())
        p.fillRect(bounds, QBrush(texture));
    else
        p.fillRect(bounds, white(0.86, 1));
    QLinearGradient sheen(bounds.bottomLeft(), bounds.topLeft());
    sheen.setColorAt(0, white(1, 0.001));
    sheen.setColorAt(1, white(1, 0.27));
    p.fillRect(bounds, sheen);

    // Header: icon and title, the title ending at least 17 points before the right edge.
    const QSizeF iconSize = KTImage::pointSize(bigicon_);
    // Centred on y 25, the middle of the 50-point header: an icon 32 high starts at 9.
    if (!bigicon_.isNull())
        p.drawPixmap(QRectF(QPointF(27, 25 - iconSize.height() / 2), iconSize), bigicon_, QRectF(bigicon_.rect()));
    const QFontMetricsF tm(titleFont());
    const double tx = 27 + iconSize.width() + 12;
    double tw = tm.horizontalAdvance(title_);
    // With an icon 32 wide the title starts at 27 + 32 + 12 = 71 and gets at most 297 - 17 - 71 =
    // 209 points; drawText elides the rest.
    if (tx + tw > w - 17)
        tw = w - 17 - tx;
    drawText(p, title_, titleFont(), QRectF(tx, 17, tw, tm.height()), Qt::AlignLeft | Qt::AlignTop);
    lineAt(p, 50, w);

    // Comes last because layOut switches the clip off to stroke the outline.
    layOut(w, &p);
}

QPointF KTInspectorView::pagePoint(const QPointF& point) const
{
    const double scale = width() / idealWidth();
    // Undoes the painter's scaling: in a widget 99 wide the scale is 1/3, so x 50 is page x 150. A
    // width of 0 would mean dividing by zero, so x is then passed on unchanged.
    return QPointF(scale > 0 ? point.x() / scale : point.x(), point.y());
}

void KTInspectorView::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = pagePoint(event->position());
    for (const Cell& cell : cells_)
        if (cell && cell->tracksMouse())
            cell->mouseDown(at, QRectF(), this);
    update();
}

void KTInspectorView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without the left button held are not passed to the cells as drags.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF at = pagePoint(event->position());
    for (const Cell& cell : cells_)
        if (cell && cell->tracksMouse())
            cell->mouseDragged(at, QRectF(), this);
    update();
}

void KTInspectorView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = pagePoint(event->position());
    for (const Cell& cell : cells_)
        if (cell && cell->tracksMouse())
            cell->mouseUp(at, QRectF(), this, this);
    update();
}
