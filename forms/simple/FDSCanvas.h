#pragma once
// The canvas of the simple form designer: a dark page with the form's name as its header and
// two columns of labelled fields. A field is added by dropping its name from the field list; it
// goes to the bottom of the column it is dropped on. The form is kept as an ordinary stored form
// record marked "Is Simple", with each field's frame stored label included.
//
// Reopening a stored simple form puts its fields back into the columns (left column first,
// then right, by their stored frames), so writing it back keeps them.

#include "platform/KTDict.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class KTDatabase;
class QLineEdit;

// One field of the simple canvas: a control with its label at its left.
class FDSControl : public QWidget {
    Q_OBJECT
public:
    // Wraps the control (taken over) with a label "Label:" unless label is false.
    static FDSControl* fdcontrolFromControl(QWidget* control, QWidget* canvas, bool label = true);

    QWidget* canvas() const { return canvas_; }
    QWidget* NSControl() const { return nsc_; }
    QLineEdit* labelView() const { return labelView_; }
    QWidget* blank() const { return blank_; }
    KTDict info() const { return info_; }
    // Keeps the dictionary; a non-empty "Label Text" shows in the label.
    void setInfo(const KTDict& info);
    QString labelString() const;
    // The label shows the text (empty for none) and "Label Text" follows it.
    void setLabelString(const QString& text);
    int autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(int mask) { autoresizingMask_ = mask; }

protected:
    // The control takes the wrapper's new size; the label keeps its place.
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit FDSControl(QWidget* canvas);
    // The label fits its text and the control takes the rest of the width.
    void fitLabel();
    void layoutParts();
    int labelOffset_ = 0;
    QPointer<QWidget> canvas_;
    QPointer<QWidget> nsc_;
    QLineEdit* labelView_ = nullptr;
    QWidget* blank_ = nullptr;
    KTDict info_ = KTDict::make();
    int autoresizingMask_ = 36;
};

class FDSCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FDSCanvas(QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; update(); }
    QString contentTable() const { return contentTable_; }
    void setContentTable(const QString& table) { contentTable_ = table; }
    void setDatabase(KTDatabase* database) { database_ = database; }

    // Takes name, content table and the entries of the record, and puts its fields back.
    void setDictionary(const KTDict& record);
    // Writes the form into the record it keeps and answers that very record.
    KTDict dictionary();

    // One labelled field per name of a Text or Number field of the content table.
    QList<FDSControl*> controlsFromFields(const QStringList& names);
    // Puts the control at the bottom of the column (0 left, 1 right).
    void addControl(FDSControl* control, int column);
    const QList<FDSControl*>& controls() const { return controls_; }
    QWidget* column(int index) const { return columns_.value(index); }
    // The rows of a column, top to bottom.
    QList<QWidget*> rows(int column) const;

    // Drops of field names: the column under the point (last holding it), or -1.
    int columnAt(const QPointF& point) const;
    bool dropFieldName(const QString& name, const QPointF& point);
    // Where a drag is over the canvas (the null point when none is).
    QPointF draggingPoint() const { return draggingPoint_; }
    void setDraggingPoint(const QPointF& point);

    // Frames: a column's (canvas coordinates); one of its rows (column coordinates).
    QRectF rectForColumn(int column) const;
    QRectF rectForColumnRow(int column, int row) const;
    // Drop slot k of a column with n rows (column coordinates): for k < n from the middle of row
    // k - 1 (the column's top for k = 0) down to the middle of row k; for k = n the lower half of
    // the last row; nothing for an empty column.
    QRectF rectForColumnHalfRow(int column, int slot) const;
    // The last slot of the column (0 ... n, or 0 ... n - 1 when not past the last row) holding
    // the point (canvas coordinates); -1 when none does.
    int slotAt(int column, const QPointF& point, bool pastLastRow) const;

    // What a new form gets from the name panel's auto-generate choice: nothing yet.
    void autoGenerate(KTDatabase* database);

    // The look.
    QColor backgroundColor() const { return QColor::fromRgbF(0.1, 0.1, 0.1, 1.0); }
    QColor headerFontColor() const { return QColor::fromRgbF(0.1, 0.1, 0.1, 1.0); }
    QColor bodyFontColor() const { return QColor::fromRgbF(0.9, 0.9, 0.9, 1.0); }
    static QFont headerFont();
    static QFont bodyFont();
    // The colour of the drop highlight, made to stand out from the background.
    QColor highlightColor() const;
    QLineEdit* searchField() const { return searchField_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutColumns();
    void clearControls();
    // The label of a field in the page's body font and colour.
    void styleLabel(FDSControl* control) const;

    KTDict dict_;
    QString name_, contentTable_;
    QList<FDSControl*> controls_;
    QList<QWidget*> columns_;
    QPointF draggingPoint_;
    QLineEdit* searchField_ = nullptr;
    KTDatabase* database_ = nullptr;
};
