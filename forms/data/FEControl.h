#pragma once
// One live control of a form with its label: the wrapper the form view places for each stored
// control. The label sits at the wrapper's left, its top 2 points below the wrapper's top; the
// control begins 8 points right of the label and fills the rest of the wrapper, which is
// exactly as high as the control. The frame "excluding the label" begins 4 points left of the
// control.
//
// The info is the stored dictionary itself: a label changed here changes the stored form.
// Scripts see a control's frame as userExposedFrame(): the wrapper's origin moved 4 points
// right and 1 point up, with the control's own size.

#include "forms/ControlInfo.h"
#include "shell/window/KTFormScriptHost.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class QLabel;

class FEControl : public QWidget, public KTFormScriptControl {
    Q_OBJECT
public:
    explicit FEControl(QWidget* parent = nullptr);
    ~FEControl() override;

    // A wrapper around the control that takes the control's place: the control keeps its
    // frame in its former parent, its label in the points left of it. The caller keeps the
    // wrapper (it has the control's former parent, if any).
    static FEControl* fecontrolFromControl(QWidget* control);

    QLabel* labelView() const { return labelView_; }
    ControlInfo info() const { return info_; }
    // Keeps the info; with a "Label Text" the label shows it (labelTextChanged follows).
    void setInfo(const ControlInfo& info);
    QWidget* NSControl() const { return nsc_; }
    void setNSControl(QWidget* control) { nsc_ = control; }

    // The label shows its text at its fitted width: the wrapper's left edge moves by the change
    // of width, the control stays where it is, and the info's "Label Text" follows the label.
    void labelTextChanged();
    // Shows a new label text (the same as setting it and calling labelTextChanged).
    void setLabelText(const QString& text);

    QRectF frameExcludingLabel() const;
    void setFrameExcludingLabel(const QRectF& frame, bool animate = false);
    QRectF userExposedFrame() const override;
    void setUserExposedFrame(const QRectF& frame, bool animate) override;

    // The wrapper's own frame in its parent, in fractions of a point.
    QRectF frame() const;
    // Sets the wrapper's frame; label and control follow by their springs.
    void setFrame(const QRectF& frame, bool animate = false);

    // The label's width (L).
    double labelWidth() const;

    // KTFormScriptControl: what scripts read and drive.
    QWidget* wrapperWidget() override { return this; }
    QWidget* innerControl() const override { return nsc_; }
    QString scriptBridgeName() const override { return info_.scriptBridgeName(); }
    QString scriptLabelText() const override;
    void setScriptLabelText(const QString& text) override;
    void setWrapperFrame(const QRectF& frame) override { setFrame(frame, false); }
    QVariant scriptValue() const override;
    void showScriptValue(const QString& text) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSize();

    QLabel* labelView_ = nullptr;
    ControlInfo info_;
    QPointer<QWidget> nsc_;
    QSize laidOut_;
};
