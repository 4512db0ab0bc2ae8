#pragma once
// The notes area of the inspector page: plain text in a handwriting face on ruled paper (a grey
// gradient with a line every 17 points and a double margin line at the left), the text starting
// just right of the margin.

#include "platform/KTBoundedTextEdit.h"

class KTInspectorNotesTextView : public KTBoundedTextEdit {
    Q_OBJECT
public:
    explicit KTInspectorNotesTextView(QWidget* parent = nullptr);

    static QFont notesFont();
    // Replaces the text, keeping the lines on the ruling. Notes longer than a person writes in
    // this small area (stored notes are outside input) are shown cut after maxShownCharacters,
    // fewer where they cost more to lay out (KTTextLines), with a word that says so, and cannot
    // be edited here: nothing cut is ever written back.
    void setNotes(const QString& text);
    // Whether the notes shown were cut.
    bool notesCut() const { return cut_; }
    static constexpr int maxShownCharacters = 20000;
    // The ruled paper over the view's bounds.
    static void drawViewBackgroundInRect(QPainter& painter, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLineHeight();

    bool cut_ = false;
};

// a * t + (1 - t) * b
double KTInspectorInterpolate(double a, double b, double t);
