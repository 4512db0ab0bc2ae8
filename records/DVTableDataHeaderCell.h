#pragma once
// The column header of the data grid: a band of five grey strips with the field name centred
// in it, and, while the column sorts the rows, bluish strips and a small triangle pointing up
// (ascending) or down (descending).

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

class DVTableDataHeaderCell {
public:
    explicit DVTableDataHeaderCell(const QString& title = QString());

    QString stringValue() const { return title_; }
    void setStringValue(const QString& title) { title_ = title; }
    // -1 not sorted, 0 ascending, 1 descending (below 0 draws as not sorted, above 0 as descending).
    int sortType() const { return sortType_; }
    void setSortType(int sortType) { sortType_ = sortType; }

    // The title's width with the header font, plus 8.
    qreal idealWidth() const;
    // The narrowest column whose sorted header shows the whole title clear of the triangle.
    qreal sortedMinimumWidth() const;
    // Where the title is drawn in a header of that frame: centred, confined to the cell less 3
    // points on each side and, while sorted, kept clear of the triangle (moved left first).
    QRectF titleRect(const QRectF& frame) const;

    // The whole header of one column; `pressed` draws the sorted look without a triangle.
    void drawWithFrame(QPainter* p, const QRectF& frame, bool pressed = false) const;
    void highlight(QPainter* p, const QRectF& frame) const;
    void drawSortIndicator(QPainter* p, const QRectF& frame, bool ascending) const;
    void drawText(QPainter* p, const QRectF& frame) const;

    // Heights of the five strips for a header of height h.
    static QList<qreal> stripHeights(qreal h);
    static QFont headerFont();  // system font, 11 points

private:
    void fillStrips(QPainter* p, const QRectF& frame, bool sorted) const;

    QString title_;
    int sortType_ = -1;
};
