#pragma once
// The Overview's four looks, chosen by the setting "DVOverviewStyle": "Perforated" (the
// default), "Dark", "Light" and "Clouds". Every view of the Overview reads the setting each time
// it draws, so a change shows at its next redraw.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace DVOverviewStyle {

inline const QString settingKey = QStringLiteral("DVOverviewStyle");
inline const QString updateNotification = QStringLiteral("DVOverviewStyle_Update");
inline const QString conservativeKey = QStringLiteral("DVUseConservativeOverviewStyle");

inline const QString Perforated = QStringLiteral("Perforated");
inline const QString Dark = QStringLiteral("Dark");
inline const QString Light = QStringLiteral("Light");
inline const QString Clouds = QStringLiteral("Clouds");

// The style setting as stored (any text; the views treat unknown values case by case).
QString current();

// A calibrated grey.
inline QColor white(double level, double alpha = 1.0) { return QColor::fromRgbF(level, level, level, alpha); }

// A two-colour linear fill of rect from the first colour to the second. The angle is measured
// as on the desktop the design comes from: 0 runs left to right, 90 upwards, 270 downwards;
// flipped says the painter's y axis already runs downwards in the view's own terms (a flipped
// view), where 90 runs downwards instead.
void fillGradient(QPainter& painter, const QRectF& rect, const QColor& from, const QColor& to, double angle,
                  bool flipped = false);

}  // namespace DVOverviewStyle
