#pragma once
// The line that says why a typed text was refused ("“Qty” takes a number."), shown beside the
// field it was typed into. A refusal is found while the gesture that ends the edit is still
// under way (a press on another cell, the keyboard focus moving on), and a tip shown then is
// hidden at once by the rest of that gesture (the button's release, the focus arriving): the line
// is shown once the gesture is over, so that the person sees it.

#include <QPoint>
#include <QString>

class QWidget;

class KTRefusalTip {
public:
    // Shows `line` at `globalAt` for `widget` (for eight seconds, or until the person moves on),
    // now when no gesture is under way, else as soon as it is over. Nothing when the widget goes
    // first.
    static void show(QWidget* widget, const QPoint& globalAt, const QString& line);
    // Brings in what is typed inside scope (a place about to close or be left) as leaving it
    // would. Answers whether all of it was taken; when a field refused its text, beeps and shows
    // the field's words beside the field holding the keys (else at the top of scope): the text
    // stays where it was typed, and the place should stay.
    static bool bringInEditsWithin(QWidget* scope);
};
