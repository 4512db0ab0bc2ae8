#pragma once
// One view animation over a list of change records: every record names a target (a view or a
// window) and its end state, a new frame, a fade, or both. The animation always starts from
// the target's current geometry; a fading-in target is shown (at opacity 0) when the animation
// starts, a fading-out target is hidden (a window: ordered out) when it ends. When the
// animation ends, or is stopped early, every target is left in its end state at full opacity.
//
// Built on a QParallelAnimationGroup of QVariantAnimations (geometry and opacity) that share
// one duration and the ease-in-out curve; a pause of the same length keeps an empty animation
// running for its whole duration.

#include <QList>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

struct RNViewAnimationRecord {
    enum Effect { NoEffect, FadeIn, FadeOut };
    QPointer<QWidget> target;
    std::optional<QRect> endGeometry;  // Qt geometry (parent or global coordinates)
    Effect effect = NoEffect;

    // The fade that toggles the target's visibility: a hidden view or a window that is not
    // visible fades in, anything else fades out.
    static Effect fadeEffectFor(const QWidget* target);
    // Applies the end state at once.
    void applyNow() const;
};

class QVariantAnimation;

class RNRecordAnimation : public QParallelAnimationGroup {
    Q_OBJECT
public:
    RNRecordAnimation(const QList<RNViewAnimationRecord>& records, double seconds, QObject* parent = nullptr);

    void setDurationSeconds(double seconds);
    double durationSeconds() const { return duration() / 1000.0; }
    const QList<RNViewAnimationRecord>& records() const { return records_; }

    // Opacity of a view or window between 0 and 1 (views through a QGraphicsOpacityEffect).
    static void setOpacity(QWidget* target, double opacity);
    static void clearOpacity(QWidget* target);

protected:
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    void begin();
    void finish();

    QList<RNViewAnimationRecord> records_;
    struct Tracks { QVariantAnimation* frame = nullptr; QVariantAnimation* fade = nullptr; };
    QList<Tracks> parts_;  // one per record
    bool finished_ = false;
};
