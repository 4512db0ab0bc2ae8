#pragma once
// A box frame drawn from eight images: "DVOverview Top Left", "... Top Middle", "... Top Right"
// along the top, the three "Bottom" images along the bottom, "DVOverview Left" and
// "DVOverview Right" down the sides between 19-point bands, and white inside. The title and
// the image are kept for the caller; the box does not draw them.

#include <QImage>
#include <QString>
#include <QWidget>

class DVOverviewBox : public QWidget {
    Q_OBJECT
public:
    // The delegate is accepted and not kept.
    DVOverviewBox(const QRect& geometry, const QString& title, const QImage& image, QObject* delegate = nullptr,
                  QWidget* parent = nullptr);

    QString title() const { return title_; }
    QImage image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QImage image_;
};
