#pragma once
// The window's mode table as Qt sees it: six rows ("Overview", "Tables" ... "Scripts") and the
// columns "Image" and "Modes", every value asked of the document when the table draws.

#include <QAbstractTableModel>
#include <QPointer>

class MyDocument;

class DVModeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DVModeTableModel(MyDocument* document, QObject* parent = nullptr);

    // The column identifiers, in column order.
    static QStringList columnIdentifiers();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Asks the document again for every row.
    void reloadData();

private:
    QPointer<MyDocument> document_;
};
