#pragma once
// A progress bar on a form. Indeterminate, its value is whether it runs (a true value starts
// it, a false one stops it); determinate, its value is its number within its range.

#include "forms/controls/FDFormControl.h"

#include <QProgressBar>

class RNFormProgressIndicator : public QProgressBar, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(bool indeterminate READ isIndeterminate WRITE setIndeterminate)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double doubleValue READ doubleValue WRITE setDoubleValue)
public:
    explicit RNFormProgressIndicator(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNFormProgressIndicator"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;
    // It has no action of its own.
    bool answersTargetAction() const override { return false; }

    int valueSetters() const override { return ObjectValue; }
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override;

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    bool isAnimating() const { return isAnimating_; }
    void startAnimation();
    void stopAnimation();
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    void setRange(double low, double high);
    void setMinValue(double low) { setRange(low, max_); }
    void setMaxValue(double high) { setRange(min_, high); }

private:
    void apply();

    bool indeterminate_ = false;
    bool isAnimating_ = false;
    double value_ = 0;
    double min_ = 0;
    double max_ = 100;
};
