#pragma once
// The field list of the simple form designer: one row per field of the form's table, and the
// place fields are dragged from. Every press on a row starts a drag of the field's name (rows
// are never selected); a press below the rows starts nothing. Drops onto the list are taken and
// change nothing, so a field dragged back does not slide home.

#include <QAbstractTableModel>
#include <QPixmap>
#include <QTableView>
#include <memory>

class QDrag;
class QMimeData;

class FDSFieldTableView : public QTableView {
    Q_OBJECT
public:
    explicit FDSFieldTableView(QWidget* parent = nullptr);

    static constexpr int kRowHeight = 15;
    // The column the field names come from.
    static constexpr int kNameColumn = 1;

    // The field name of the row under the point (viewport coordinates), or nothing.
    QString fieldNameAt(const QPoint& point) const;
    // The drag a press at the point starts, or none outside the rows.
    std::unique_ptr<QDrag> dragForPoint(const QPoint& point);
    // The picture dragged: the name in white bold on a dark rounded tag.
    static QPixmap dragImage(const QString& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The rows of the field list: an arrow picture, then the field name, for every field of the
// table that is not a relationship. The controller hands it the names.
class FDSFieldListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setNames(const QStringList& names);
    const QStringList& names() const { return names_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList names_;
};
