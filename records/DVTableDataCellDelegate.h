#pragma once
// How the data grid draws and edits a cell of each field type: text (numbers and dates through
// the field's formatter), a small check box for Yes/No, the view button of a media field, the
// option title with pop-up arrows for Options, tokens for List, an "Edit" button for
// Relationship. In place: a text field, a pop-up of the option titles, or a token field.
//
// A cell lays out only the part of its value that shows (KTShownTextDelegate), so a value of
// any length draws at once; a text too long for the cell's editor opens read-only by its start
// and is never written back from it.

#include "toolkit/controls/KTShownTextDelegate.h"

class DVTableDataCellDelegate : public KTShownTextDelegate {
    Q_OBJECT
public:
    explicit DVTableDataCellDelegate(QObject* parent = nullptr);

    // The field type the model gives a column.
    static constexpr int TypeRole = Qt::UserRole + 1;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // An editor is bound to the record its row shows as it opens, and commits to that record
    // only, and only what the person changed in it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Return, Enter, Tab and Shift-Tab in a Date cell's editor whose text is no date beep and
    // keep the editor open with the text (nothing is handed to the model). An Options cell's
    // pop-up closed without a choice ends its editor, the stored value kept.
    bool eventFilter(QObject* editor, QEvent* event) override;

    // Where a Yes/No cell draws its box.
    static QRect checkBoxRect(const QRect& cell);

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The cell's background and selection of an option already filled from the model.
    static void drawBackgroundOnly(QPainter* p, const QStyleOptionViewItem& filled);
};
