#pragma once
// A compact chooser drawn as a path of connected segments. Each segment shows the chosen option
// of its own list; clicking a segment opens that list as a menu, and a choice updates the segment
// and sends the action to the target with the selector and the segment index. During the action
// menuIndex() names the segment chosen from; afterwards it is -1.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
#include <QMenu>

class DVPathSelector : public QWidget {
    Q_OBJECT
public:
    explicit DVPathSelector(QWidget* parent = nullptr);
    ~DVPathSelector() override;

    int menuIndex() const { return menuIndex_; }
    int numberOfSegments() const { return int(inlineButtons_.size()); }
    qreal actualWidth() const;
    qreal sizeWidthToFit();

    // A list fills the segment at that index (a new last segment when the index is past the
    // end); no list removes the segments from that index on.
    void setOptions(const std::optional<QStringList>& options, int index);
    // Work on existing segments: an index that names none changes nothing and reads as empty.
    void setSelectedTitle(const QString& title, int index);
    QString selectedTitleAtIndex(int index) const;
    QStringList optionsAtIndex(int index) const;

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }

    // Positions recorded by the last drawing: the start and width of each segment's middle.
    const QList<qreal>& xCoords() const { return xCoords_; }
    const QList<qreal>& widths() const { return widths_; }
    // The menu opened by the last click on a segment (until the next one).
    QMenu* openMenu() const { return openMenu_; }

    static QFont titleFont();  // system font, 11 points
    // What the wanted width measures titles with: the text system's default, 12 points.
    static QFont defaultTextFont();

    QSize sizeHint() const override;

public slots:
    // A segment's pop-up button reports the choice made from its menu.
    void menuReturned(QComboBox* button);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QComboBox* segment(int index) const;
    QString chosenTitle(int index) const;

    QList<QComboBox*> inlineButtons_;
    std::unique_ptr<QWidget> menuWindow_;
    QList<qreal> xCoords_;
    QList<qreal> widths_;
    QPointer<QObject> target_;
    QByteArray action_;
    int menuIndex_ = -1;
    QPointer<QMenu> openMenu_;
};
