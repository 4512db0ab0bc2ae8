#pragma once
// The form's image view (archived as "RNNSImageView"): shows the image of an Image field; any
// value that is not an image shows nothing. A thin bezel marks the well, so an empty one can
// still be seen, placed and picked on a form.

#include "forms/controls/FDFormControl.h"
#include "toolkit/controls/RNNSImageView.h"

class FDImageView : public RNNSImageView, public FDFormControl {
    Q_OBJECT
public:
    explicit FDImageView(QWidget* parent = nullptr) : RNNSImageView(parent) { resize(96, 96); }

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNNSImageView"); }

    int valueSetters() const override { return ObjectValue; }
    void setObjectValue(const QVariant& value) override { RNNSImageView::setObjectValue(value); }
    QVariant objectValue() const override { return RNNSImageView::objectValue(); }
    // It takes no edits, so it has no action.
    bool answersTargetAction() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
