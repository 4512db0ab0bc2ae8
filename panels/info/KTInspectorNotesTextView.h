#pragma once
// The notes area of the inspector page: plain text in a handwriting face on ruled paper (a grey
// gradient with a line every 17 points and a double margin line at the left), the text starting
// just right of the margin.

#include <QTextEdit>

class KTInspectorNotesTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit KTInspectorNotesTextView(QWidget* parent = nullptr);

    static QFont notesFont();
    // Replaces the text, keeping the lines on the ruling.
    void setNotes(const QString& text);
    // The ruled paper over the view's bounds.
    static void drawViewBackgroundInRect(QPainter& painter, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLineHeight();
};

// a * t + (1 - t) * b
double KTInspectorInterpolate(double a, double b, double t);
