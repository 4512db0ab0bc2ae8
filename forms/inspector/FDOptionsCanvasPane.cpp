/*
 * Shows a canvas's size, grid and background settings as editable fields and writes the user's
 * edits back to it. refresh() carries values from the canvas to the widgets; the handlers wired in
 * the constructor carry them the other way. An edit takes a snapshot of the canvas's state,
 * applies the new value and then hands that snapshot to registerChange(), so the snapshot must
 * come before the first setter. The two directions could feed each other through the change
 * signals, which is why the colour and check box handlers return while refreshing_ is set.
 */
#include "forms/inspector/FDOptionsCanvasPane.h"

#include "forms/design/FDCanvas.h"
#include "forms/inspector/FDFieldNumber.h"
#include "toolkit/controls/KTColorWell.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QLineEdit* numberField(QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setMaximumWidth(64);
    f->setAlignment(Qt::AlignRight);
    return f;
}
}

FDOptionsCanvasPane::FDOptionsCanvasPane(QWidget* parent)
    : QWidget(parent)
    , width_(numberField(this))
    , height_(numberField(this))
    , majorInterval_(numberField(this))
    , minorSpacing_(numberField(this))
    , majorColor_(new KTColorWell(this))
    , minorColor_(new KTColorWell(this))
    , backgroundColor_(new KTColorWell(this))
    , useBackground_(new QCheckBox(tr("Background colour"), this))
{
    setObjectName(QStringLiteral("FDOptionsCanvasPane"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    // The row number moves on with the last widget placed in a row (row++), so a row added here
    // has to keep the increment on its final addWidget() call.
    int row = 0;
    grid->addWidget(new QLabel(tr("Width:"), this), row, 0);
    grid->addWidget(width_, row, 1);
    grid->addWidget(new QLabel(tr("Height:"), this), row, 2);
    grid->addWidget(height_, row++, 3);
    grid->addWidget(new QLabel(tr("Major lines every:"), this), row, 0, 1, 2);
    grid->addWidget(majorInterval_, row, 2);
    grid->addWidget(majorColor_, row++, 3);
    grid->addWidget(new QLabel(tr("Minor spacing:"), this), row, 0, 1, 2);
    grid->addWidget(minorSpacing_, row, 2);
    grid->addWidget(minorColor_, row++, 3);
    grid->addWidget(useBackground_, row, 0, 1, 3);
    grid->addWidget(backgroundColor_, row++, 3);

    // editingFinished comes on Return or when the field loses focus, not at each keystroke, so a
    // half-typed number such as the 1 of 120 is not raised to the minimum while the user is still
    // typing.
    connect(width_, &QLineEdit::editingFinished, this, &FDOptionsCanvasPane::canvasWidth);
    connect(height_, &QLineEdit::editingFinished, this, &FDOptionsCanvasPane::canvasHeight);
    connect(majorInterval_, &QLineEdit::editingFinished, this, &FDOptionsCanvasPane::majorInterval);
    connect(minorSpacing_, &QLineEdit::editingFinished, this, &FDOptionsCanvasPane::minorInterval);
    connect(majorColor_, &KTColorWell::colorChanged, this, &FDOptionsCanvasPane::majorColor);
    connect(minorColor_, &KTColorWell::colorChanged, this, &FDOptionsCanvasPane::minorColor);
    connect(backgroundColor_, &KTColorWell::colorChanged, this, &FDOptionsCanvasPane::backgroundColor);
    connect(useBackground_, &QCheckBox::toggled, this, &FDOptionsCanvasPane::useBackgroundColor);
}

void FDOptionsCanvasPane::setCanvas(FDCanvas* canvas)
{
    canvas_ = canvas;
    refresh();
}

void FDOptionsCanvasPane::refresh()
{
    // Without a canvas the widgets keep what they last showed.
    if (!canvas_)
        return;
    // Setting the check box emits toggled when its state changes; the flag makes
    // useBackgroundColor() ignore that, so showing a canvas does not register a change on it. The
    // text fields need no such guard, as setText() does not emit editingFinished.
    refreshing_ = true;
    width_->setText(QString::number(canvas_->width()));
    height_->setText(QString::number(canvas_->height()));
    majorInterval_->setText(QString::number(canvas_->majorLineInterval()));
    minorSpacing_->setText(QString::number(canvas_->minorLineSpacing()));
    majorColor_->setColor(canvas_->majorLineColor());
    minorColor_->setColor(canvas_->minorLineColor());
    backgroundColor_->setColor(canvas_->backgroundColor());
    useBackground_->setChecked(canvas_->usesBackgroundColor());
    refreshing_ = false;
}

void FDOptionsCanvasPane::sizeEdited(QLineEdit* field, bool width)
{
    if (!canvas_)
        return;
    const std::optional<int> typed = FDFieldNumber::readCoordinate(field->text());
    // Nothing has been changed or registered at this point, so showing the canvas's values again
    // is enough.
    if (!typed) {
        refresh();
        return;
    }
    // A typed 50 becomes 72 here, while 300 stays 300; the field is rewritten below with the value
    // really used.
    const int v = std::max(*typed, kSmallestSide);
    const FDCanvas::State before = canvas_->state();
    // Only one side of this copy changes; setWidth() and setHeight() leave its top left corner
    // where it is.
    QRect frame = canvas_->geometry();
    if (width)
        frame.setWidth(v);
    else
        frame.setHeight(v);
    canvas_->setFrame(frame);
    field->setText(QString::number(v));
    canvas_->alertSizePane();
    if (QWidget* backdrop = canvas_->parentWidget())
        backdrop->update();
    canvas_->registerChange(before);
}

void FDOptionsCanvasPane::gridEdited(QLineEdit* field, bool major)
{
    if (!canvas_)
        return;
    const std::optional<int> typed = FDFieldNumber::readInt(field->text());
    if (!typed) {
        refresh();
        return;
    }
    // A typed 0 or a negative number becomes 2, so the setters below get no zero spacing from this
    // pane.
    const int v = std::max(*typed, kSmallestSpacing);
    const FDCanvas::State before = canvas_->state();
    if (major)
        canvas_->setMajorLineInterval(v);
    else
        canvas_->setMinorLineSpacing(v);
    field->setText(QString::asprintf("%d", v));
    canvas_->update();
    canvas_->registerChange(before);
}

void FDOptionsCanvasPane::canvasWidth() { sizeEdited(width_, true); }
void FDOptionsCanvasPane::canvasHeight() { sizeEdited(height_, false); }
void FDOptionsCanvasPane::majorInterval() { gridEdited(majorInterval_, true); }
void FDOptionsCanvasPane::minorInterval() { gridEdited(minorSpacing_, false); }

void FDOptionsCanvasPane::majorColor()
{
    if (refreshing_ || !canvas_)
        return;
    const FDCanvas::State before = canvas_->state();
    canvas_->setMajorLineColor(majorColor_->color());
    canvas_->update();
    canvas_->registerChange(before, majorColor_);
}

void FDOptionsCanvasPane::minorColor()
{
    if (refreshing_ || !canvas_)
        return;
    const FDCanvas::State before = canvas_->state();
    canvas_->setMinorLineColor(minorColor_->color());
    canvas_->update();
    canvas_->registerChange(before, minorColor_);
}

void FDOptionsCanvasPane::backgroundColor()
{
    if (refreshing_ || !canvas_)
        return;
    const FDCanvas::State before = canvas_->state();
    canvas_->setBackgroundColor(backgroundColor_->color());
    canvas_->update();
    canvas_->registerChange(before, backgroundColor_);
}

void FDOptionsCanvasPane::useBackgroundColor()
{
    if (refreshing_ || !canvas_)
        return;
    const FDCanvas::State before = canvas_->state();
    canvas_->setUsesBackgroundColor(useBackground_->isChecked());
    canvas_->registerChange(before);
}
