#pragma once
// The cell of an inline new-object row (a heading's inline-button record): a blue pill with a
// white title such as "New Table".

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

class KTNewSourceListButtonCell {
public:
    explicit KTNewSourceListButtonCell(const QString& title = QString()) : title_(title) {}
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool state() const { return state_; }
    void setState(bool on) { state_ = on; }

    void drawWithFrame(QPainter& painter, const QRectF& frame, QWidget* controlView);
    // The title width the last drawing used; negative when it drew nothing.
    double lastTitleWidth() const { return lastTitleWidth_; }

    // Tracking: a press turns the state on, a release turns it off.
    bool startTracking() { state_ = true; return true; }
    void stopTracking(bool mouseIsUp) { if (mouseIsUp) state_ = false; }

private:
    QString title_;
    int tag_ = 0;
    bool state_ = false;
    double lastTitleWidth_ = -1;
};
