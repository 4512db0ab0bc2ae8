#pragma once
// Feeds a number from min to max into one method of an object on every animation frame.
//
//     auto* a = new RNPropertyAnimator(0.5, QEasingCurve::InOutQuad, this);
//     a->setObject(button); a->setMethod("smoothAlpha"); a->setMin(0); a->setMax(1);
//     a->startAnimation();  // returns when it has ended
//
// The method is invoked by name with one QVariant argument holding the float value, so the
// receiver declares it Q_INVOKABLE (or as a slot) taking const QVariant&.

#include <QByteArray>
#include <QPointer>
#include <QVariantAnimation>

class RNPropertyAnimator : public QVariantAnimation {
    Q_OBJECT
public:
    RNPropertyAnimator(double seconds, QEasingCurve::Type curve, QObject* parent = nullptr);  // initWithDuration:animationCurve:

    QObject* object() const { return object_; }
    void setObject(QObject* object) { object_ = object; }
    QByteArray method() const { return method_; }
    void setMethod(const QByteArray& method) { method_ = method; }
    float min() const { return min_; }
    void setMin(float v) { min_ = v; }
    float max() const { return max_; }
    void setMax(float v) { max_ = v; }

    // Runs the animation and returns when it has ended.
    void startAnimation();

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    QPointer<QObject> object_;
    QByteArray method_;
    float min_ = 0;
    float max_ = 1;
};
