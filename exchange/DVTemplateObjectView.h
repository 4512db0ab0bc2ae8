#pragma once
// The single-column list of the older template window, used for both of its lists: the
// categories on the left and the names of the chosen category's templates on the right. Rows
// are drawn in white on the window's dark background; the selected row is a light grey band
// with dark text. A new list starts with row 2 selected.
//
// The rows come from a data source, asked again by reloadData(). A click selects the row under
// the pointer (or clears the selection below the last row) and sends clicked() every time; the
// Up and Down Arrow keys move the selection and send clicked() when it moved.

#include <QStringList>
#include <QWidget>

class DVTemplateObjectView : public QWidget {
    Q_OBJECT
public:
    class DataSource {
    public:
        virtual ~DataSource() = default;
        virtual int numberOfRowsInList(DVTemplateObjectView* list) = 0;
        virtual QString valueForRow(DVTemplateObjectView* list, int row) = 0;
    };

    explicit DVTemplateObjectView(QWidget* parent = nullptr);

    void setDatasource(DataSource* source);
    DataSource* datasource() const { return datasource_; }
    // The category list: a line at its right edge, and its height is left as laid out.
    void setSourceView(bool sourceView) { sourceView_ = sourceView; }
    bool sourceView() const { return sourceView_; }

    // Asks the data source again; a template list then takes the height of its rows.
    void reloadData();
    int numberOfRows() const { return int(objects_.size()); }
    QString valueAt(int row) const { return objects_.value(row); }
    QStringList values() const { return objects_; }
    int selectedRow() const { return selectedRow_; }
    // Selects the row, or clears the selection when it is no row.
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }

    // The visible height of a row; rows lie one point further apart.
    int rowHeight() const { return pitch_ - 1; }
    void setRowHeight(int height);
    int heightToFit() const { return numberOfRows() * pitch_; }
    int differenceInHeightToFit() const { return heightToFit() - height(); }
    // The rectangle of a row in the list's coordinates (its gap below not included).
    QRect rowRect(int row) const;

signals:
    // The list was clicked (the argument is the list), or the selection moved by key.
    void clicked(DVTemplateObjectView* list);
    // The selected row changed (by a click, a key, a call, or a reload that lost its row).
    void selectionDidChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DataSource* datasource_ = nullptr;
    QStringList objects_;
    int pitch_ = 17;
    bool sourceView_ = false;
    int selectedRow_ = 2;
};
