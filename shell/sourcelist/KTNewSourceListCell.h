#pragma once
// The row cell of the source list. The list sets every input before each row is drawn
// (label, highlight, image, add-button flag, hover-button state, font); the cell keeps no other
// state. A heading (label "n/a") shows its upper-case name and, while hovered, the add button;
// an object row its colour label as a capsule, the selection inside the capsule, its kind
// icon, the action button while hovered or selected, and its name.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;
class QWidget;
class KTNewSourceList;

extern const QString KTSourceListLabelRed;
extern const QString KTSourceListLabelOrange;
extern const QString KTSourceListLabelYellow;
extern const QString KTSourceListLabelGreen;
extern const QString KTSourceListLabelBlue;
extern const QString KTSourceListLabelPurple;
extern const QString KTSourceListLabelGray;
extern const QString KTSourceListLabelClear;
extern const QString KTSourceListLabelNA;

extern const float actionButtonDiameter;  // 14
extern const float actionButtonMargin;    // 3

class KTNewSourceListCell {
public:
    QString label() const { return label_; }
    void setLabel(const QString& label) { label_ = label; }
    bool isHighlighted() const { return isHighlighted_; }
    void setIsHighlighted(bool highlighted) { isHighlighted_ = highlighted; }
    QPixmap image() const { return image_; }
    void setImage(const QPixmap& image) { image_ = image; }
    KTNewSourceList* tableView() const;
    void setTableView(KTNewSourceList* list);
    int actionButtonState() const { return actionButtonState_; }
    void setActionButtonState(int state) { actionButtonState_ = state; }
    bool hasAddButton() const { return hasAddButton_; }
    void setHasAddButton(bool has) { hasAddButton_ = has; }
    QString stringValue() const { return text_; }
    void setStringValue(const QString& text) { text_ = text; }
    QFont font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }

    // The colour of a label name; nothing for "n/a" and unknown names.
    static std::optional<QColor> baseColorForLabel(const QString& label);
    // The image name of the row's hover button for its state (1 normal, -1 hover, 2 pressed).
    static QString buttonImageName(bool addButton, bool windowIsMain, bool highlighted, int state);

    void drawWithFrame(QPainter& painter, const QRectF& frame, QWidget* controlView);

    // Where the last drawing put the name and the button (for tests and hit checks).
    QRectF lastTextRect() const { return lastTextRect_; }
    QRectF lastButtonRect() const { return lastButtonRect_; }
    QRectF lastPillRect() const { return lastPillRect_; }

private:
    void drawText(QPainter& painter, const QRectF& rect, bool onSelection) const;

    QString label_;
    bool isHighlighted_ = false;
    QPixmap image_;
    QPointer<QWidget> tableView_;
    int actionButtonState_ = 0;
    bool hasAddButton_ = false;
    QString text_;
    QFont font_;
    QRectF lastTextRect_;
    QRectF lastButtonRect_;
    QRectF lastPillRect_;
};
