/*
 * Wraps an RNArrayTableView in a frame with its own horizontal scroller and add and remove
 * buttons, and passes the value and t1 straight through to the table. Both constructors run setUp,
 * which makes the table and the scroller before it calls tile, since tile places them. Once the
 * buttons exist, tile only repositions them, after a resize or a style change. The entries can be
 * saved as tagged bytes and restored with fromArchivedData; t1 is not part of that archive.
 */
#include "toolkit/controls/RNArrayTableViewScrollView.h"

#include "platform/KTNamedImage.h"
#include "toolkit/controls/RNArrayTableView.h"

#include <QDataStream>
#include <QEvent>
#include <QIODevice>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

const QString RNArrayTableViewScrollView::arrayValueKey = QStringLiteral("arrayValue");

namespace {

// The small square bezel: a flat light face with a grey frame, the image centred.
class SquareImageButton : public QPushButton {
public:
    explicit SquareImageButton(QWidget* parent) : QPushButton(parent) { setFocusPolicy(Qt::NoFocus); }
    QString imageName;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient face(frame.topLeft(), frame.bottomLeft());
        if (isDown()) {
            face.setColorAt(0, QColor::fromRgbF(0.78f, 0.78f, 0.78f));
            face.setColorAt(1, QColor::fromRgbF(0.86f, 0.86f, 0.86f));
        } else {
            face.setColorAt(0, QColor::fromRgbF(1, 1, 1));
            face.setColorAt(1, QColor::fromRgbF(0.93f, 0.93f, 0.93f));
        }
        painter.fillRect(frame, face);
        painter.setPen(QColor::fromRgbF(0.56f, 0.56f, 0.56f));
        painter.drawRect(frame);
        const QSizeF size = KTNamedImage::size(imageName);
        // Rounded so that the image starts on a whole pixel: a button 19 wide with an image 8 wide
        // gives 5.5, drawn at 6.
        KTNamedImage::composite(painter, imageName,
                                QPointF(qRound((width() - size.width()) / 2), qRound((height() - size.height()) / 2)));
    }
};

// The keyed archive as bytes. Records are written as plain variant maps through a data stream.
QByteArray encodeArchive(const KTDict& coder)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The same version is set in decodeArchive, so the bytes stay readable when writer and reader
    // run on different Qt releases.
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray("RNArrayTableViewScrollView") << coder.toVariantMap();
    return data;
}

KTDict decodeArchive(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray kind;
    QVariantMap map;
    in >> kind >> map;
    // Truncated data or another tag gives a default KTDict instead of a half-read map.
    if (in.status() != QDataStream::Ok || kind != "RNArrayTableViewScrollView")
        return {};
    return KTDict::fromVariantMap(map);
}

}  // namespace

RNArrayTableViewScrollView::RNArrayTableViewScrollView(QWidget* parent)
    : QFrame(parent)
{
    setUp();
}

RNArrayTableViewScrollView::RNArrayTableViewScrollView(const KTDict& coder, QWidget* parent)
    : QFrame(parent)
{
    setUp();
    // Archived buttons are never kept: the control makes its own at its first tiling.
    if (coder.contains(arrayValueKey))
        table_->setObjectValue(coder.list(arrayValueKey));
}

RNArrayTableViewScrollView::~RNArrayTableViewScrollView() = default;

void RNArrayTableViewScrollView::setUp()
{
    setFrameShape(QFrame::NoFrame);
    // As the table's direct parent, this frame is what the table hands to t1 as its enclosing
    // scroll view.
    table_ = new RNArrayTableView(this);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal scroller is the scroll view's own, in its bottom row beside the buttons.
    horizontalScroller_ = new QScrollBar(Qt::Horizontal, this);
    QScrollBar* inner = table_->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, horizontalScroller_, &QScrollBar::setRange);
    connect(inner, &QScrollBar::valueChanged, horizontalScroller_, &QScrollBar::setValue);
    // The two bars drive each other; setValue emits nothing when the value is unchanged, so the
    // exchange ends.
    connect(horizontalScroller_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // rangeChanged reports later changes only, so the present range is copied once.
    horizontalScroller_->setRange(inner->minimum(), inner->maximum());
    tile();
}

void RNArrayTableViewScrollView::encodeWithCoder(KTDict& coder) const
{
    coder.set(arrayValueKey, objectValue());
}

QByteArray RNArrayTableViewScrollView::archivedData() const
{
    KTDict coder = KTDict::make();
    encodeWithCoder(coder);
    return encodeArchive(coder);
}

// Returns null when the decoded archive is null. Otherwise the new control belongs to the parent,
// or to the caller when there is none.
RNArrayTableViewScrollView* RNArrayTableViewScrollView::fromArchivedData(const QByteArray& data, QWidget* parent)
{
    const KTDict coder = decodeArchive(data);
    if (coder.isNull())
        return nullptr;
    return new RNArrayTableViewScrollView(coder, parent);
}

QObject* RNArrayTableViewScrollView::t1() const
{
    return table_->t1();
}

void RNArrayTableViewScrollView::setT1(QObject* t1)
{
    table_->setT1(t1);
}

void RNArrayTableViewScrollView::setObjectValue(const KTList& list)
{
    table_->setObjectValue(list);
}

KTList RNArrayTableViewScrollView::objectValue() const
{
    return table_->objectValue();
}

void RNArrayTableViewScrollView::setUpButton(QAbstractButton* button, const QString& image)
{
    // The button must be a SquareImageButton, as the two made in tile are, because the cast does
    // not test it.
    static_cast<SquareImageButton*>(button)->imageName = image;
    button->setText(QString());
    button->update();
}

void RNArrayTableViewScrollView::tile()
{
    // The base tiling: the table above, the horizontal scroller along the bottom.
    const int w = width();
    const int h = height();
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, horizontalScroller_);
    table_->setGeometry(0, 0, w, qMax(0, h - s));
    horizontalScroller_->setGeometry(0, h - s, w, s);

    bool created = false;
    if (!addButton_ && !removeButton_ && !containsButtons()) {
        addButton_ = new SquareImageButton(this);
        removeButton_ = new SquareImageButton(this);
        addButton_->resize(15, 15);
        removeButton_->resize(15, 15);
        created = true;
    }
    // Without both buttons, the scroller keeps the whole bottom row.
    if (!addButton_ || !removeButton_)
        return;
    setUpButton(addButton_, QStringLiteral("NSAddTemplate"));
    setUpButton(removeButton_, QStringLiteral("NSRemoveTemplate"));

    // With w 200, h 100 and s 16, the buttons are 19 square at x -1 and 17 and y 83, sharing one
    // pixel column where they meet; the scroller then runs from x 36 to 200.
    addButton_->setGeometry(-1, h - s - 1, s + 3, s + 3);
    removeButton_->setGeometry(s + 1, h - s - 1, s + 3, s + 3);
    horizontalScroller_->setGeometry(2 * s + 4, horizontalScroller_->y(), w - 2 * s - 4, horizontalScroller_->height());

    if (created) {
        // Connected only on creation; doing it at each tiling would make one click add or remove
        // several entries.
        connect(addButton_, &QAbstractButton::clicked, table_, &RNArrayTableView::addButton);
        connect(removeButton_, &QAbstractButton::clicked, table_, &RNArrayTableView::removeButton);
        addButton_->show();
        removeButton_->show();
    }
    // The buttons reach one pixel up over the table, so they have to lie on top.
    addButton_->raise();
    removeButton_->raise();
}

void RNArrayTableViewScrollView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    tile();
}

void RNArrayTableViewScrollView::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A new style may have another scroll bar extent, from which tile works out the bottom row.
    if (event->type() == QEvent::StyleChange)
        tile();
}
