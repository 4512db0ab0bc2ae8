#pragma once
// Segments as options: one segment per option, one segment selected at a time. Labels that all
// read as numbers ("10", "20", "2,5") stand for those numbers: a number selects the segment whose
// label reads as it, and the value is the label chosen, so a segment chosen over a Number field
// writes the number its label shows. Other labels ("Low", "Medium", "High"; "No", "Yes") are
// chosen by position, as stored forms and scripts use them: a number (a yes or no among them)
// selects the segment of that index, and the value is the index chosen while the last value given
// was a number or while the field behind the control takes numbers; else the label chosen.

#include "forms/controls/FDFormControl.h"
#include "platform/KTSegmentedControl.h"

class RNFormSegmentedControl : public KTSegmentedControl, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels)
    Q_PROPERTY(int selectedSegment READ selectedIndex WRITE selectSegment)
public:
    explicit RNFormSegmentedControl(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNFormSegmentedControl"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    bool answersOptions() const override { return true; }
    void setOptions(const QStringList& options) override { setLabels(options); }
    // One segment per label; an empty list leaves one segment labelled "".
    void setLabels(const QStringList& labels);
    QStringList labels() const;

    int valueSetters() const override { return ObjectValue; }
    // The labels, as the titles of values; none while the segments stand for positions of a
    // field that takes numbers (the field's value is then an index, not a title).
    QStringList choiceTitles() const override;
    void setTakesNumbers(bool takesNumbers) override { takesNumbers_ = takesNumbers; }
    // Whether every label reads as a number (as written in C or in the person's locale).
    bool labelsAreNumbers() const { return numberLabels_; }
    // A text selects the first segment of that label; a number the first segment whose label
    // reads as it when the labels are numbers, else the segment of that index. No segment is
    // selected when none fits (no value included).
    void setObjectValue(const QVariant& value) override;
    // The index chosen or the label chosen (see above); no value when none is selected.
    QVariant objectValue() const override;

    // The selected segment, -1 for none.
    int selectedIndex() const { return selected_; }
    void selectSegment(int segment);

private:
    void segmentClicked();

    int selected_ = -1;
    QStringList labels_;  // whole, as stored
    bool numberLabels_ = false;
    bool number_ = false;  // the last value given was a number
    bool takesNumbers_ = false;
};
