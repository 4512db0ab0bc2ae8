#pragma once
// Segments as options: one segment per option, one segment selected at a time. Its value is
// the selected segment's label, as a pop-up's is its selected title: a segment chosen over a
// Number field writes the number its label reads as, never its position.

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
    QStringList choiceTitles() const override { return labels(); }
    // A text selects the first segment of that label, a number the first segment whose label
    // reads as that number ("20", "20.0"); no segment is selected when none fits (no value
    // included).
    void setObjectValue(const QVariant& value) override;
    // The label of the selected segment; no value when none is selected.
    QVariant objectValue() const override;

    // The selected segment, -1 for none.
    int selectedIndex() const { return selected_; }
    void selectSegment(int segment);

private:
    void segmentClicked();

    int selected_ = -1;
    QStringList labels_;  // whole, as stored
};
