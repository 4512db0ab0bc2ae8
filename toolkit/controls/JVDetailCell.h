#pragma once
// The row of a one-column list: an icon at the left, a main text and, when the row is tall
// enough, a smaller information text under it, and at the right end either a status image or
// count badges (a number in a grey-blue capsule and a red capsule for an important count).
//
// As a delegate it draws every row of its view. The fields are the cell's own, shared by the
// rows: before each row is drawn the owner's willDisplayCell hook sets them; without a hook the
// cell reads them from the model (DisplayRole, DecorationRole and the roles below).

#include <QFont>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

class JVDetailCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The opacity of a disabled cell's text and pictures.
    static constexpr qreal disabledFraction = 0.25;

    enum Role {
        InformationTextRole = Qt::UserRole + 0x4a00,
        StatusImageRole,
        StatusNumberRole,
        ImportantStatusNumberRole,
        HighlightedImageRole,
    };
    enum ImageScaling { ScaleProportionallyDown = 0, ScaleNone = 2 };

    explicit JVDetailCell(QObject* parent = nullptr);

    // A new cell with the same fields.
    JVDetailCell* copy(QObject* parent = nullptr) const;

    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image) { image_ = image; }
    QPixmap statusImage() const { return statusImage_; }
    void setStatusImage(const QPixmap& image) { statusImage_ = image; }
    QPixmap highlightedImage() const { return altImage_; }
    void setHighlightedImage(const QPixmap& image) { altImage_ = image; }
    QString mainText() const { return mainText_; }
    void setMainText(const QString& text) { mainText_ = text; }
    QString informationText() const { return infoText_; }
    void setInformationText(const QString& text) { infoText_ = text; }
    quint32 statusNumber() const { return statusNumber_; }
    void setStatusNumber(quint32 number) { statusNumber_ = number; }
    quint32 importantStatusNumber() const { return importantStatusNumber_; }
    void setImportantStatusNumber(quint32 number) { importantStatusNumber_ = number; }
    bool boldAndWhiteOnHighlight() const { return boldAndWhiteOnHighlight_; }
    void setBoldAndWhiteOnHighlight(bool on) { boldAndWhiteOnHighlight_ = on; }
    bool top() const { return top_; }
    void setTop(bool top) { top_ = top; }
    Qt::TextElideMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(Qt::TextElideMode mode) { lineBreakMode_ = mode; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

    int imageScaling() const { return imageScaling_; }
    // Scalings 0 (proportionally down) and 2 (none) are kept; any other becomes 0.
    void setImageScaling(int scaling);
    Qt::Alignment imageAlignment() const { return Qt::AlignLeft; }
    // The image always stands at the left, whatever is asked.
    void setImageAlignment(Qt::Alignment) {}

    QFont font() const;
    // The font of the numbers in the count badges.
    static QFont badgeFont();
    QString stringValue() const { return mainText_; }
    void setStringValue(const QString& text) { setMainText(text); }
    // Nothing or an image becomes the image; a string the main text; anything else is ignored.
    void setObjectValue(const QVariant& value);

    using WillDisplay = std::function<void(JVDetailCell& cell, const QModelIndex& index)>;
    void setWillDisplayCell(WillDisplay hook) { willDisplay_ = std::move(hook); }

    // Draws the row in `frame` of `view`; `highlighted` is the row's selection.
    void drawWithFrame(QPainter& painter, const QRectF& frame, const QWidget* view, bool highlighted) const;

    // What the last drawing placed where (in the view's coordinates), for the owner's hit tests.
    struct Layout {
        QRectF mainTextRect;
        QRectF infoTextRect;
        QRectF badgeRect;           // the main capsule
        QRectF importantBadgeRect;  // the red capsule
        QRectF statusImageRect;
        qreal badgeRadius = 0;
    };
    const Layout& lastLayout() const { return layout_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void readFromModel(const QModelIndex& index);

    QPixmap image_;
    QPixmap statusImage_;
    QPixmap altImage_;
    QString mainText_;
    QString infoText_;
    Qt::TextElideMode lineBreakMode_ = Qt::ElideRight;
    quint32 statusNumber_ = 0;
    quint32 importantStatusNumber_ = 0;
    bool boldAndWhiteOnHighlight_ = false;
    bool top_ = false;
    bool enabled_ = true;
    int imageScaling_ = ScaleProportionallyDown;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    WillDisplay willDisplay_;
    mutable Layout layout_;
};
