#pragma once
// The second page of the info popover: facts about the object, its colour label and its notes.
//
// A speech bubble of the same outline as the action-menu page on a textured background. The
// header shows the kind's icon and the object's name; below stand labelled facts in up to three
// groups (kind, creator, dates and the label picker; figures of the kind; origin), separated by
// lines, and at the bottom the notes area. The label and the notes are written straight into the
// object's record ("Meta: Label", "Meta: Notes"); the source list is reloaded so that it shows
// them, and the document is marked changed so that closing it asks to save them.
//
// Coordinates are Qt's (y grows downward). While the popover grows open the page is drawn
// scaled across and the notes stay hidden.

#include "panels/info/KTInfoController.h"
#include "platform/KTDict.h"

#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class KTInspectorCell;
class KTInspectorNotesTextView;
class QPainter;

extern const double KTInspectorView_ArrowWidth;    // 10
extern const double KTInspectorView_HeaderHeight;  // 50

class KTInspectorView : public QWidget {
    Q_OBJECT
public:
    using Cell = std::shared_ptr<KTInspectorCell>;

    explicit KTInspectorView(QWidget* parent = nullptr);
    ~KTInspectorView() override;

    KTInfoController* controller() const { return controller_; }
    void setController(KTInfoController* controller) { controller_ = controller; }

    // Rebuilds facts, title, icon and notes from the controller's record; nothing without one.
    void reloadData();
    QSizeF idealSize();
    static double idealWidth() { return 297; }
    static double cellFontSize() { return 11; }
    // Draws text in the page's fact colours (grey 0.3 with a white etch one point below), cut
    // with an ellipsis when it does not fit the rectangle's width.
    void drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, int flags) const;

    // The label writer: 0 to 6 store "red" ... "gray", -1 stores "clear", any other value
    // removes the label.
    void selectedLabel(int index);
    // The notes writer (every change of the notes text).
    void textDidChange();

    QStringList keys() const { return keys_; }
    void setKeys(const QStringList& keys) { keys_ = keys; }
    QList<Cell> cells() const { return cells_; }
    void setCells(const QList<Cell>& cells) { cells_ = cells; }
    QString title() const { return title_; }
    double idealHeight() const { return idealHeight_; }
    KTInspectorNotesTextView* textView() const { return textView_; }
    // The frame each cell was last laid out in (a null rectangle at a separator).
    QList<QRectF> cellFrames() const { return cellFrames_; }

    static QPainterPath almostRoundedBezierPathInRect(const QRectF& rect, double radius, bool addArrow);
    // The bubble as drawn now, in the page's widget coordinates (scaled while the popover grows).
    QPainterPath outline() const;
    // The index of a label name ("red" ... "gray", any case), -1 for anything else.
    static int labelIndex(const QVariant& label);
    // The text of a stored rich text (plain or attributed).
    static QString plainText(const QVariant& value);
    // Characters, words, paragraphs and pages of a report's text.
    struct Figures {
        uint characters = 0, words = 0, paragraphs = 0, pages = 0;
    };
    static Figures figuresOfText(const QString& text);
    // The last component of a path-like text ("a/b/" gives "b").
    static QString lastPathComponent(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Lays the page out over the given width; with a painter also draws it.
    void layOut(double width, QPainter* painter);
    void recordChanged();
    QPointF pagePoint(const QPointF& widgetPoint) const;

    QPointer<KTInfoController> controller_;
    QString title_;
    QPixmap bigicon_;
    QStringList keys_;
    QList<Cell> cells_;
    QList<QRectF> cellFrames_;
    bool settingNotes_ = false;
    double idealHeight_ = 0;
    KTInspectorNotesTextView* textView_ = nullptr;
};
