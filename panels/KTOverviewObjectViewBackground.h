#pragma once
// The frame behind an Overview list. "Perforated", "Dark" and "Light" draw as the panel
// (KTOverviewBlank); "Clouds" draws a pale rounded frame round a blue rounded well; any other
// style draws nothing. Opaque only in the perforated style.

#include <QWidget>

class KTOverviewObjectViewBackground : public QWidget {
    Q_OBJECT
public:
    explicit KTOverviewObjectViewBackground(QWidget* parent = nullptr);
    bool isOpaque() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
