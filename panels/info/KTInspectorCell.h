#pragma once
// A drawable fact of the inspector page: the page lays the cells out in rows and asks each to
// draw itself in its frame; cells that take the mouse answer the three mouse calls.

#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class KTInspectorView;

class KTInspectorCell {
public:
    explicit KTInspectorCell(const QString& string = QString()) : string_(string) {}
    virtual ~KTInspectorCell() = default;

    QString stringValue() const { return string_; }
    void setStringValue(const QString& string) { string_ = string; }

    virtual void drawWithFrame(QPainter& painter, const QRectF& frame, KTInspectorView* view) = 0;
    // Whether the cell takes the mouse; the three calls get the pointer in page coordinates.
    virtual bool tracksMouse() const { return false; }
    virtual void mouseDown(const QPointF&, const QRectF&, KTInspectorView*) {}
    virtual void mouseDragged(const QPointF&, const QRectF&, KTInspectorView*) {}
    virtual void mouseUp(const QPointF&, const QRectF&, KTInspectorView*, KTInspectorView*) {}

private:
    QString string_;
};
