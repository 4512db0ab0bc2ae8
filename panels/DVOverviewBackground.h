#pragma once
// The plain background of the Overview family: calibrated grey 0.91. It answers the Overview it
// shows, or nothing (a blank tab's view, whose Overview stays empty).

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QPointer>

class DVOverviewBackground : public DVIdentifiedView, public DVOverviewHolder {
    Q_OBJECT
public:
    explicit DVOverviewBackground(QWidget* parent = nullptr);
    ~DVOverviewBackground() override;

    QWidget* view() { return this; }
    QObject* overview() override { return overview_; }
    // The view keeps its Overview for as long as it lives and lets it go when it ends.
    void setOverview(QObject* overview);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> overview_;
};
