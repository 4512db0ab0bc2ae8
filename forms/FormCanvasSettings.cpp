/*
 * Translates between the typed canvas settings and the form in which a KTDict stores them. Flags
 * and numbers pass through intValue() and serializeInt(), colours through color() and setColor(),
 * and the canvas rectangle through its own pair. Nothing is cached: a getter decodes the record on
 * each call, so a change made through another handle to the same record shows at once. Limits are
 * applied when the rectangle is read, not when it is written.
 */
#include "forms/FormCanvasSettings.h"

#include "core/data/FDSerializationServices.h"
#include "forms/FormControlEntry.h"

const QString FormCanvasSettings::ShowGrid = QStringLiteral("Show Grid");
const QString FormCanvasSettings::SnapToGrid = QStringLiteral("Snap To Grid");
const QString FormCanvasSettings::MinorLineSpacing = QStringLiteral("Minor Line Spacing");
const QString FormCanvasSettings::MajorLineInterval = QStringLiteral("Major Line Interval");
const QString FormCanvasSettings::UsesBackgroundColor = QStringLiteral("Uses Background Color");
const QString FormCanvasSettings::BackgroundColor = QStringLiteral("Background Color");
const QString FormCanvasSettings::MinorLineColor = QStringLiteral("Minor Line Color");
const QString FormCanvasSettings::MajorLineColor = QStringLiteral("Major Line Color");
const QString FormCanvasSettings::CanvasSize = QStringLiteral("Canvas Size");

FormCanvasSettings FormCanvasSettings::makeNew(const QRectF& canvasFrame)
{
    // The handle needs a record of its own before the setters below can fill it; a
    // default-constructed one is null.
    FormCanvasSettings s(KTDict::make());
    s.setShowGrid(true);
    s.setSnapToGrid(true);
    s.setMinorLineSpacing(10);
    // With a spacing of 10, major lines fall 7 * 10 = 70 points apart.
    s.setMajorLineInterval(7);
    s.setUsesBackgroundColor(false);
    // The colour is stored although the flag above is off: backgroundColor() returns it without
    // looking at usesBackgroundColor(), so a caller has to ask both.
    s.setBackgroundColor(Qt::white);
    s.setMinorLineColor(QColor::fromRgbF(0.9575f, 0.9575f, 0.9575f, 1.0f));
    s.setMajorLineColor(QColor::fromRgbF(0.91f, 0.91f, 0.91f, 1.0f));
    s.setCanvasSize(canvasFrame);
    return s;
}

int FormCanvasSettings::intValue(const QString& key) const
{
    return FDSerializationServices::unserializeInt(d_.value(key).toString());
}

QColor FormCanvasSettings::color(const QString& key) const
{
    const QVariant v = d_.value(key);
    // Only a byte array can hold a colour archive; a missing key or a value of another type gives
    // an invalid QColor.
    if (v.typeId() != QMetaType::QByteArray)
        return QColor();
    return FDSerializationServices::unserializeColor(v.toByteArray());
}

void FormCanvasSettings::setColor(const QString& key, const QColor& color)
{
    // An invalid colour is kept as the absence of the key, which color() reads back as invalid, so
    // "no colour" survives writing and reading.
    if (!color.isValid()) {
        d_.remove(key);
        return;
    }
    d_.set(key, FDSerializationServices::serializeColor(color));
}

bool FormCanvasSettings::showGrid() const { return intValue(ShowGrid) != 0; }
// The flag setters write 1 or 0, but their getters take any nonzero number as on, so a stored 2
// also shows the grid.
void FormCanvasSettings::setShowGrid(bool on) { d_.set(ShowGrid, FDSerializationServices::serializeInt(on ? 1 : 0)); }
bool FormCanvasSettings::snapToGrid() const { return intValue(SnapToGrid) != 0; }
void FormCanvasSettings::setSnapToGrid(bool on) { d_.set(SnapToGrid, FDSerializationServices::serializeInt(on ? 1 : 0)); }
int FormCanvasSettings::minorLineSpacing() const { return intValue(MinorLineSpacing); }
void FormCanvasSettings::setMinorLineSpacing(int points) { d_.set(MinorLineSpacing, FDSerializationServices::serializeInt(points)); }
int FormCanvasSettings::majorLineInterval() const { return intValue(MajorLineInterval); }
void FormCanvasSettings::setMajorLineInterval(int lines) { d_.set(MajorLineInterval, FDSerializationServices::serializeInt(lines)); }
bool FormCanvasSettings::usesBackgroundColor() const { return intValue(UsesBackgroundColor) != 0; }
void FormCanvasSettings::setUsesBackgroundColor(bool on) { d_.set(UsesBackgroundColor, FDSerializationServices::serializeInt(on ? 1 : 0)); }
QColor FormCanvasSettings::backgroundColor() const { return color(BackgroundColor); }
void FormCanvasSettings::setBackgroundColor(const QColor& c) { setColor(BackgroundColor, c); }
QColor FormCanvasSettings::minorLineColor() const { return color(MinorLineColor); }
void FormCanvasSettings::setMinorLineColor(const QColor& c) { setColor(MinorLineColor, c); }
QColor FormCanvasSettings::majorLineColor() const { return color(MajorLineColor); }
void FormCanvasSettings::setMajorLineColor(const QColor& c) { setColor(MajorLineColor, c); }

QRectF FormCanvasSettings::canvasSize() const
{
    // Uses boundedRect() and not boundedFrame(), so a canvas may reach 1000000 on a side where a
    // control stops at 4000. A stored width of -5 reads as 0, and one of 2000000 as 1000000.
    return FormControlEntry::boundedRect(FDSerializationServices::unserializeRect(d_.value(CanvasSize).toString()));
}

void FormCanvasSettings::setCanvasSize(const QRectF& frame)
{
    // The rectangle is written as given, position included; one beyond the limits therefore reads
    // back different from what was set.
    d_.set(CanvasSize, FDSerializationServices::serializeRect(frame));
}
