#pragma once
// One element of a stored form's "Controls": the bare control's rectangle in canvas
// coordinates (origin top-left, y downwards), its springs and struts, its info dictionary, the
// archive of the control itself and the designer's lock. Unknown keys stay as they are.
//
// "Frame" is the bare control's own rectangle. The designer's placed control keeps a margin
// of 4 points around it: placedFrameFromStored() grows the stored rectangle by 4 on every
// side, storedFrameFromPlaced() shrinks it back, so a layout written and read is unchanged.

#include "forms/ControlInfo.h"
#include "platform/KTDict.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

class FormControlEntry {
public:
    static const QString Class;          // "Class"
    static const QString Frame;          // "Frame"
    static const QString SpringsStruts;  // "Springs Struts"
    static const QString Info;           // "Info"
    static const QString ControlData;    // "Control Data"
    static const QString IsLocked;       // "Is Locked"

    // Autoresizing bits of "Springs Struts", in the canvas's own terms (y downwards in the
    // form, so the low-y margin is the top one).
    enum Spring {
        MinXMargin = 1,    // flexible left margin
        WidthSizable = 2,
        MaxXMargin = 4,    // flexible right margin
        MinYMargin = 8,    // flexible margin at the low-y edge
        HeightSizable = 16,
        MaxYMargin = 32,   // flexible margin at the high-y edge
    };
    static constexpr int NewControlSprings = MaxXMargin | MaxYMargin;  // 36

    FormControlEntry() = default;  // null handle
    explicit FormControlEntry(const KTDict& record) : d_(record) {}
    static FormControlEntry make() { return FormControlEntry(KTDict::make()); }

    bool isNull() const { return d_.isNull(); }
    KTDict record() const { return d_; }

    QString className() const;
    void setClassName(const QString& name);
    // The stored rectangle, bounded; the zero rectangle when absent.
    QRectF frame() const;
    void setFrame(const QRectF& rect);
    // The stored mask, keeping only the six known bits.
    int springsStruts() const;
    void setSpringsStruts(int mask);
    // The stored info dictionary itself (a null handle when absent).
    ControlInfo info() const;
    void setInfo(const ControlInfo& info);
    QByteArray controlData() const;
    void setControlData(const QByteArray& data);
    bool isLocked() const;
    // NO removes the key, as on the clipboard.
    void setLocked(bool locked);

    static QRectF placedFrameFromStored(const QRectF& stored) { return stored.adjusted(-4, -4, 4, 4); }
    static QRectF storedFrameFromPlaced(const QRectF& placed) { return placed.adjusted(4, 4, -4, -4); }

    // A rectangle read from a document: non-finite numbers become 0, coordinates are kept
    // within ±1e6 and sizes within 0 .. 1e6, so no stored text makes a view of absurd size.
    static QRectF boundedRect(const QRectF& rect);
    static constexpr int kLargestCoordinate = 1000000;
    // A control's frame: boundedRect, its width and height at most kLargestSize. The style
    // paints a control whole into a picture of its size, whatever part of it shows, so a
    // larger one held the window for seconds at every paint.
    static QRectF boundedFrame(const QRectF& rect);
    static constexpr int kLargestSize = 4000;

private:
    KTDict d_;
};
