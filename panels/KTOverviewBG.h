#pragma once
// The Overview tab's view: it draws the background of the chosen Overview style and answers
// the Overview that owns it, which is how the document reaches the Overview of a tab.
//
//   "Dark"    grey 0.19 at the top to 0.10 at the bottom
//   "Light"   grey 0.93 to 0.87
//   "Clouds"  sky blue (0.408, 0.651, 0.827) to (0.576, 0.765, 0.898)
//   else      the perforated look: a flat blue-grey under the tiled image
//             "PerforatedBackgroundTexture", tiles starting at the top-left corner

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QPointer>

class KTOverviewBG : public DVIdentifiedView, public DVOverviewHolder {
    Q_OBJECT
public:
    explicit KTOverviewBG(QWidget* parent = nullptr);

    // The DVOverview that owns the view (not owned).
    QObject* overview() override { return overview_; }
    void setOverview(QObject* overview) { overview_ = overview; }

    static inline const QString textureName = QStringLiteral("PerforatedBackgroundTexture");

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> overview_;
};
