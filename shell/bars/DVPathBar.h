#pragma once
// A breadcrumb strip bound to a tab view: one crumb per tab, labelled with the tab's label, the
// selected one highlighted; a click on a crumb selects its tab. Crumbs that do not fit give way
// to a chevron that opens the menu "More Items" of the remaining tabs.
//
// Selections the bar makes itself are not reported; a selection made by other code sends the
// action to the target with the bar as its argument. Owners call refreshNumItems() after they
// add tabs.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QTabWidget;

class DVPathBar : public QWidget {
    Q_OBJECT
public:
    explicit DVPathBar(QWidget* parent = nullptr);
    ~DVPathBar() override;

    void setTabView(QTabWidget* tabView);
    QTabWidget* tabView() const { return tabView_; }
    void refreshNumItems();

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }

    // The overflow menu, refilled by every drawing.
    QMenu* chevMenu() const { return chevMenu_; }

    // Positions recorded by the last drawing: where each crumb's label starts and how wide the
    // crumb is. The lists hold an entry for every tab; entries past the tab count are stale.
    const QList<qreal>& xCoords() const { return xCoords_; }
    const QList<qreal>& widths() const { return widths_; }

    // The images the last drawing placed, in order, with the x of each (for the owner and tests).
    struct PlacedImage {
        QString name;
        qreal x;
    };
    const QList<PlacedImage>& placedImages() const { return placedImages_; }

    static QFont labelFont();  // system font, 11 points

    QSize sizeHint() const override { return {400, 23}; }

public slots:
    // Selects the tab that the chosen menu item names.
    void chevMenu(QAction* item);
    // The tab view's selection notice.
    void tabViewDidSelectTabViewItem(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void ensurePositions();
    void selectItem(int index);

    QPointer<QTabWidget> tabView_;
    QList<qreal> xCoords_;
    QList<qreal> widths_;
    QMenu* chevMenu_;
    QPointer<QObject> target_;
    QByteArray action_;
    bool override_ = false;
    QList<PlacedImage> placedImages_;
};
