#pragma once
// The table of colour categories in the Script Editor preference pane: columns "Name", "FG",
// "BG", "Bold", "Italic", "Underline". The selected row is drawn as a band: three 1-point lines
// of blue shades above and below the row, fading inwards, over the table's background.

#include <QTableWidget>

class KTSyntaxPrefTableView : public QTableWidget {
    Q_OBJECT
public:
    explicit KTSyntaxPrefTableView(QWidget* parent = nullptr);

    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_ = Qt::white;
};
