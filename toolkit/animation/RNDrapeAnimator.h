#pragma once
// Drives the opacity of a drape window from 0 to normalAlpha.

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class RNDrapeAnimator : public QVariantAnimation {
    Q_OBJECT
public:
    static constexpr double normalAlpha = 0.5;
    static constexpr double seconds = 0.15;

    explicit RNDrapeAnimator(QWidget* window, QObject* parent = nullptr);
    QWidget* window() const { return window_; }

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    QPointer<QWidget> window_;
};
