#pragma once
// The 20-point strip the report editor slides in above the report while a preview is shown: a
// progress fill and one line of text. Setters do not repaint; callers repaint when they want the
// change on screen at once.

#include <QString>
#include <QWidget>

class DVReportPreviewBar : public QWidget {
    Q_OBJECT
public:
    explicit DVReportPreviewBar(QWidget* parent = nullptr);

    void setStringValue(const QString& text) { text_ = text; }
    QString stringValue() const { return text_; }
    void setProgress(double p) { p_ = p; }
    double progress() const { return p_; }

    // Drawing rules: the filled width, the fill's opacity and the text's opacity for a progress.
    static int filledWidth(double p, double width);
    static double fillOpacity(double p);
    static double textOpacity(double p);

    static QString evaluatingText();  // "Evaluating Formulas..."
    static QString previewText();     // "This is a preview of your report."

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double p_ = 0.0;
    QString text_;
};
