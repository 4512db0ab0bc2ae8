#pragma once
// The item delegate of views that list stored values: it draws, measures and edits an item as
// the standard delegate does, but lays out only the part of its text that can show
// (KTShownText): in a drawn item the part that reaches the visible edge of the view, in a
// measured one a line no wider than KTShownText::kWidest. A line editor opened on an item
// holds its text whole when it fits, else shows its start read-only and writes nothing back.
//
// Items are elided at their right end (the standard delegate's default).

#include <QStyledItemDelegate>

class KTShownTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit KTShownTextDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A text as the standard delegate gives it, of a value's first KTShownText::kEditorText
    // characters at most (the standard delegate goes through the whole text of a value on
    // every drawing).
    QString displayText(const QVariant& value, const QLocale& locale) const override;

    // Draws an item whose option is filled already (initStyleOption), its text cut to what
    // shows of the option's rectangle in its view.
    static void drawItem(QPainter* painter, QStyleOptionViewItem filled);
    // The width of an item's rectangle, from the edge its text starts at, that shows in the
    // view: the rest of the rectangle lies outside the view's visible area.
    static qreal shownWidth(const QStyleOptionViewItem& option);
};
