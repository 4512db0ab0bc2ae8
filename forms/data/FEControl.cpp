/*
 * Wraps a form control and its label in one widget and keeps three things in step: the label's
 * fitted width, the wrapper's frame and the control's place inside it. Label changes, also those
 * from scripts, end in labelTextChanged(), which moves the frames by hand. Other resizes reach
 * followSize(), which lets the springs place the children. Both rely on laidOut_, the wrapper size
 * the children were last placed for.
 */
#include "forms/data/FEControl.h"

#include "forms/FDSpringsStruts.h"
#include "forms/controls/FDFormControl.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QLabel>
#include <QResizeEvent>

FEControl::FEControl(QWidget* parent) : QWidget(parent) {}

FEControl::~FEControl() = default;

// With a label 40 wide and a control at x 100, width 50, the wrapper gets x 52 and width 98; the
// control then sits at 48 inside it, still at 100 in the former parent.
FEControl* FEControl::fecontrolFromControl(QWidget* control)
{
    auto* label = new QLabel(ControlInfo::DefaultLabel);
    QFont font = label->font();
    const FDFormControl* fc = FDFormControl::of(control);
    font.setPointSizeF(FDFormControl::fontSizeForControlSize(fc ? fc->controlSize() : -1));
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setAutoFillBackground(false);
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    const double L = label->width();

    QWidget* former = control->parentWidget();
    const QRectF cf = FDSpringsStruts::frame(control);
    auto* wrapper = new FEControl(former);
    const QRectF wf(cf.x() - (L + 8), cf.y(), cf.width() + L + 8, cf.height());
    FDSpringsStruts::setFrame(wrapper, wf);
    FDSpringsStruts::setMask(wrapper, FDSpringsStruts::MaxXMargin | FDSpringsStruts::MaxYMargin);
    // The children are placed by hand below for this size, so a resize event arriving later must
    // not stretch them again.
    wrapper->laidOut_ = wrapper->size();

    label->setParent(wrapper);
    label->move(0, 2);
    FDSpringsStruts::setMask(label, FDSpringsStruts::MinYMargin);
    label->show();
    wrapper->labelView_ = label;

    wrapper->setNSControl(control);
    control->setParent(wrapper);
    FDSpringsStruts::setFrame(control, QRectF(L + 8, 0, cf.width(), cf.height()));
    FDSpringsStruts::setMask(control, FDSpringsStruts::WidthSizable | FDSpringsStruts::HeightSizable);
    // setParent() hides a widget, so the control has to be shown again.
    control->show();
    return wrapper;
}

void FEControl::setInfo(const ControlInfo& info)
{
    info_ = info;
    // Info without a label text leaves the label as it was.
    if (info_.has(ControlInfo::LabelText) && labelView_) {
        labelView_->setText(info_.labelText());
        labelTextChanged();
    }
}

void FEControl::setLabelText(const QString& text)
{
    if (!labelView_)
        return;
    labelView_->setText(text);
    labelTextChanged();
}

void FEControl::labelTextChanged()
{
    if (!labelView_ || !nsc_)
        return;
    // Read before the wrapper is resized. If the label grows from 40 to 60, d is -20: the wrapper
    // starts 20 further left and is 20 wider, and the control moves 20 right inside it.
    const QRectF cf = FDSpringsStruts::frame(nsc_);
    const double before = labelView_->width();
    labelView_->adjustSize();
    const double d = before - labelView_->width();

    // The wrapper's left edge moves by d; the control is placed by hand, not by its springs.
    const QRectF f = frame();
    // While this is invalid, a resize event sent from within setFrame only records the new size
    // and leaves the children alone.
    laidOut_ = QSize();
    FDSpringsStruts::setFrame(this, QRectF(f.x() + d, f.y(), f.width() - d, f.height()));
    laidOut_ = size();
    info_.setText(ControlInfo::LabelText, labelView_->text());
    FDSpringsStruts::setFrame(nsc_, QRectF(cf.x() - d, cf.y(), cf.width(), cf.height()));
}

double FEControl::labelWidth() const { return labelView_ ? labelView_->width() : 0.0; }

QRectF FEControl::frame() const { return FDSpringsStruts::frame(this); }

void FEControl::setFrame(const QRectF& f, bool animate)
{
    if (animate && RNAnimator::animationsEnabled()) {
        // toRect() rounds to whole pixels; the children follow through resizeEvent() at each step.
        RNViewAnimation::singleAnimator(this)->setGeometry(f.toRect());
        return;
    }
    FDSpringsStruts::setFrame(this, f);
    // Qt holds back the resize event of a hidden widget, so the children are placed now; the late
    // event then finds the size unchanged.
    followSize();
}

QRectF FEControl::frameExcludingLabel() const
{
    const QRectF f = frame();
    const double L = labelWidth();
    return QRectF(f.x() + L + 4, f.y(), f.width() - L - 4, f.height());
}

void FEControl::setFrameExcludingLabel(const QRectF& r, bool animate)
{
    const double L = labelWidth();
    setFrame(QRectF(r.x() - (L + 4), r.y(), r.width() + L + 4, r.height()), animate);
}

QRectF FEControl::userExposedFrame() const
{
    const QRectF f = frame();
    const QRectF c = nsc_ ? FDSpringsStruts::frame(nsc_) : QRectF();
    return QRectF(f.x() + 4, f.y() - 1, c.width(), c.height());
}

void FEControl::setUserExposedFrame(const QRectF& r, bool animate)
{
    // The 8 is the gap between label and control, so the control comes out exactly r.width() wide.
    setFrame(QRectF(r.x() - 4, r.y() + 1, labelWidth() + r.width() + 8, r.height()), animate);
}

void FEControl::followSize()
{
    // No size to compare with yet: this one becomes the base for the next resize.
    if (!laidOut_.isValid()) {
        laidOut_ = size();
        return;
    }
    if (size() == laidOut_)
        return;
    FDSpringsStruts::resizeSubviews(this, laidOut_, size(), false);
    laidOut_ = size();
}

void FEControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followSize();
}

QString FEControl::scriptLabelText() const
{
    return info_.has(ControlInfo::LabelText) ? info_.labelText() : QString();
}

void FEControl::setScriptLabelText(const QString& text)
{
    ControlInfo info = info_;
    info.setText(ControlInfo::LabelText, text);
    setInfo(info);
}

QVariant FEControl::scriptValue() const
{
    const FDFormControl* control = FDFormControl::of(nsc_);
    if (!control)
        return QVariant();
    return control->valueForWrite(true).value_or(QVariant());
}

void FEControl::showScriptValue(const QString& text)
{
    if (FDFormControl* control = FDFormControl::of(nsc_))
        control->showValue(text);
}
