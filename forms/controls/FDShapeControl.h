#pragma once
// A decorative shape of a form (archived as "FDShapeControl"): a rectangle, oval, square or
// circle with an outline, a fill (colour, gradient or picture) and an optional title. It holds
// no data and takes no input: the live form gives it no value and it sends no action. Shapes
// travel in the stored form like every form control (FDControlCoder) under the keys below; a
// picture is read bounded, and anything unreadable reads as nothing.
//
// The title is formatted text: runs of fonts, sizes, colours and the like, drawn as they are
// (once the reader process has found them cheap to lay out and draw: FDShapeTitle) and written
// back as they were read. Text without runs of its own is plain: it is drawn in the shape's own
// font and text colour and stored as a plain string. The Attributes pane and scripts see and set
// the title's characters only, so a title typed there is plain.

#include "forms/controls/FDFormControl.h"
#include "forms/controls/FDShapeTitle.h"
#include "platform/KTAttributedString.h"
#include "platform/KTDict.h"

#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>

class FDShapeControl : public QWidget, public FDFormControl {
    Q_OBJECT
    // What the designer's Attributes pane edits.
    Q_PROPERTY(int shapeType READ shapeType WRITE setShapeType)
    Q_PROPERTY(QString title READ titleText WRITE setTitleText)
    Q_PROPERTY(float fillGradientAngle READ fillGradientAngle WRITE setFillGradientAngle)
    Q_PROPERTY(int outlineWidth READ outlineWidth WRITE setOutlineWidth)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor)
    Q_PROPERTY(QColor fillingColor READ fillingColor WRITE setFillingColor)
public:
    enum ShapeType { Rectangle = 0, Oval = 1, Square = 2, Circle = 3 };

    explicit FDShapeControl(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("FDShapeControl"); }
    // No value and no action: a shape bound to a field shows nothing and writes nothing.
    int valueSetters() const override { return 0; }
    void setObjectValue(const QVariant&) override {}
    QVariant objectValue() const override { return QVariant(); }
    bool answersTargetAction() const override { return false; }

    int shapeType() const { return shapeType_; }
    void setShapeType(int type) { shapeType_ = type; }
    std::optional<QColor> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<QColor> c) { strokeColor_ = c; }
    unsigned strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(unsigned w) { strokeWidth_ = w; }
    std::optional<QColor> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<QColor> c) { fillColor_ = c; }
    std::optional<QGradientStops> fillGradient() const { return fillGradient_; }
    void setFillGradient(std::optional<QGradientStops> g) { fillGradient_ = g; }
    float fillGradientAngle() const { return fillGradientAngle_; }
    void setFillGradientAngle(float a) { fillGradientAngle_ = a; }
    QImage backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const QImage& image) { backgroundImage_ = image; }
    KTAttributedString title() const { return title_; }
    // Formatted text keeps its runs; any other text is taken as plain characters (the report
    // editor's whole-text form is not a title's).
    void setTitle(const KTAttributedString& title);
    void setTitle(const QString& title) { setTitle(KTAttributedString(title)); }
    // The title's characters; setting them makes the title plain.
    QString titleText() const { return title_.string(); }
    void setTitleText(const QString& text) { setTitle(KTAttributedString(text)); update(); }
    // The outline's and the fill's colour and the outline's width as plain values: no colour
    // reads as transparent, a width is kept within 0 to 100.
    QColor outlineColor() const { return strokeColor_.value_or(QColor(Qt::transparent)); }
    void setOutlineColor(const QColor& c) { strokeColor_ = c; update(); }
    QColor fillingColor() const { return fillColor_.value_or(QColor(Qt::transparent)); }
    void setFillingColor(const QColor& c) { fillColor_ = c; update(); }
    int outlineWidth() const { return int(std::min(strokeWidth_, 100u)); }
    void setOutlineWidth(int w) { strokeWidth_ = unsigned(std::clamp(w, 0, 100)); update(); }
    KTDict shadow() const { return shadow_; }
    void setShadow(const KTDict& shadow) { shadow_ = shadow; }

    // The archived keys: "Shape Type" (number), "Stroke Color" (colour), "Stroke Width" (number),
    // "Fill Color" (colour), "Fill Gradient" (a list of stops, each a list of its location and
    // colour), "Fill Gradient Angle" (number), "Background Image" (PNG bytes), "Title" (an
    // attributed string when the title is formatted, else text), "Shadow" (a dictionary of
    // numbers, texts and colours). The coder adds the frame.
    // Reading sets every property: a missing or unreadable key reads as 0 or none; a title
    // whose formatting cannot be used reads as its plain characters.
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;
    // A deep copy through the control archive (nothing when the archive cannot be read back).
    FDShapeControl* copy() const;

    // The rectangle the outline follows in a view of that size (half a point inside; squares and
    // circles take the shorter side at the top-left corner).
    static QRectF pathRect(int type, const QSizeF& size);
    // The direction the gradient is drawn in for a stored angle.
    static float drawnGradientAngle(float angle);

    // Draws the shape into a painter over a view of that size.
    void draw(class QPainter& p, const QSizeF& size) const;
    // How a formatted title is shown (none for a plain one, or before the shape was first drawn).
    const FDShapeTitle* formattedTitle() const { return formatted_.get(); }

    // Bounds of what an archive may hold; beyond them the archive is refused.
    static constexpr qsizetype kMaxImageBytes = 16 * 1024 * 1024;
    static constexpr int kMaxImageSide = 4096;
    static constexpr qsizetype kMaxGradientStops = 256;
    static constexpr qsizetype kMaxTitleLength = 4096;
    static constexpr qsizetype kMaxShadowKeys = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A title shown as plain text for want of its formatting says why in the tooltip (the stored
    // tooltip, which the shape keeps as it was, follows).
    bool event(QEvent* event) override;

private:
    // The formatted title as it is shown, its reading started at its first showing.
    FDShapeTitle* showFormattedTitle() const;
    QString shownTitle(const QSizeF& size) const;

    int shapeType_ = Rectangle;
    std::optional<QColor> strokeColor_ = QColor::fromRgbF(0, 0, 0, 1);
    unsigned strokeWidth_ = 1;
    std::optional<QColor> fillColor_ = QColor::fromRgbF(1, 1, 1, 1);
    std::optional<QGradientStops> fillGradient_;
    float fillGradientAngle_ = 90.0f;
    QImage backgroundImage_;
    KTAttributedString title_;
    mutable std::shared_ptr<FDShapeTitle> formatted_;
    mutable QMetaObject::Connection formattedShown_;
    KTDict shadow_;
};
