#pragma once
// The cell of the About window's thin buttons: a 1-point dark line along the top of its frame.
// The button draws itself without it.

#include <QRectF>

class QPainter;

class DVAboutBoxThinButtonCell {
public:
    static void drawWithFrame(QPainter& painter, const QRectF& frame);
    static void drawInteriorWithFrame(QPainter&, const QRectF&) {}
    static void highlight(bool, const QRectF&, QPainter&) {}
};
