#pragma once
// The "Canvas" dictionary of a stored form: grid, background and the canvas's size. Flags and
// numbers are decimal text, colours colour archives, the size a rectangle text of which only
// the width and height count. Unknown keys of the dictionary stay as they are.

#include "platform/KTDict.h"

#include <QColor>
#include <QRectF>
#include <QString>

class FormCanvasSettings {
public:
    static const QString ShowGrid;              // "Show Grid"
    static const QString SnapToGrid;            // "Snap To Grid"
    static const QString MinorLineSpacing;      // "Minor Line Spacing"
    static const QString MajorLineInterval;     // "Major Line Interval"
    static const QString UsesBackgroundColor;   // "Uses Background Color"
    static const QString BackgroundColor;       // "Background Color"
    static const QString MinorLineColor;        // "Minor Line Color"
    static const QString MajorLineColor;        // "Major Line Color"
    static const QString CanvasSize;            // "Canvas Size"

    FormCanvasSettings() = default;  // null handle
    explicit FormCanvasSettings(const KTDict& record) : d_(record) {}
    // The settings of a new canvas of that frame: grid shown and snapping, spacing 10, every
    // 7th line major, white background not applied, light grey lines.
    static FormCanvasSettings makeNew(const QRectF& canvasFrame);

    bool isNull() const { return d_.isNull(); }
    KTDict record() const { return d_; }

    bool showGrid() const;
    void setShowGrid(bool on);
    bool snapToGrid() const;
    void setSnapToGrid(bool on);
    int minorLineSpacing() const;
    void setMinorLineSpacing(int points);
    int majorLineInterval() const;
    void setMajorLineInterval(int lines);
    bool usesBackgroundColor() const;
    void setUsesBackgroundColor(bool on);
    // An absent or unreadable colour reads as an invalid colour (no colour).
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    QColor minorLineColor() const;
    void setMinorLineColor(const QColor& color);
    QColor majorLineColor() const;
    void setMajorLineColor(const QColor& color);
    // The stored rectangle, bounded (see FormControlEntry::boundedRect); zero when absent.
    QRectF canvasSize() const;
    void setCanvasSize(const QRectF& frame);

private:
    int intValue(const QString& key) const;
    QColor color(const QString& key) const;
    void setColor(const QString& key, const QColor& color);

    KTDict d_;
};
