#pragma once
// Segments as options: one segment per option, one segment selected at a time. Its value is
// the selected segment's label, or its index when the value last given was a number.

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
    // A number selects the segment of that index when there is one; any other value selects
    // the first segment of that label. Nothing changes when no segment fits.
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override;

    // The selected segment, -1 for none.
    int selectedIndex() const { return selected_; }
    void selectSegment(int segment);
    bool isNumber() const { return number_; }

private:
    void segmentClicked();

    int selected_ = -1;
    QStringList labels_;  // whole, as stored
    bool number_ = false;
};
