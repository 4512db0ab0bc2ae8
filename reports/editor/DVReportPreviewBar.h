#pragma once
// The 20-point strip the report editor slides in above the report while a preview is shown: a
// progress fill, one line of text, and a Cancel button at its right end while the formulas are
// evaluated. Setters do not repaint; callers repaint when they want the change on screen at
// once.

#include <QString>
#include <QWidget>

class QToolButton;

class DVReportPreviewBar : public QWidget {
    Q_OBJECT
public:
    explicit DVReportPreviewBar(QWidget* parent = nullptr);

    void setStringValue(const QString& text) { text_ = text; }
    QString stringValue() const { return text_; }
    void setProgress(double p) { p_ = p; }
    double progress() const { return p_; }
    // The Cancel button, shown while an evaluation runs; clicking it emits cancelRequested().
    void setCancelShown(bool shown);
    QToolButton* cancelButton() const { return cancel_; }

    // Drawing rules: the filled width, the fill's opacity and the text's opacity for a progress.
    static int filledWidth(double p, double width);
    static double fillOpacity(double p);
    static double textOpacity(double p);

    static QString evaluatingText();  // "Evaluating Formulas..."
    static QString previewText();     // "This is a preview of your report."
    static QString layingOutText();   // "Laying Out Pages..."
    static QString printingText();    // "Printing..."
    static QString readingText();     // "Reading the Report..."

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCancelButton();

    double p_ = 0.0;
    QString text_;
    QToolButton* cancel_ = nullptr;
};
