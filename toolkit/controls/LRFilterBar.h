#pragma once
// A horizontal bar of toggle buttons grouped in segments. In every segment exactly one member is
// on; a click turns it on, the others of its segment off, and sends the client's action. The
// title "DIVIDER" closes a segment with a divider. Buttons that do not fit go into a menu behind
// the overflow button at the right end (a separator stands for each divider there), and the bar
// lays itself out again whenever its size changes, keeping the member that was on per segment.
//
// The client's action is a slot (or Q_INVOKABLE method) taking no argument; the client then asks
// getSelectedTitleInSegment().

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class LRFilterButton;
class LROverflowButton;
class QAbstractButton;
class QAction;
class QMenu;

class LRFilterBar : public QWidget {
    Q_OBJECT
public:
    // A member of a segment: a button or divider on the bar, or the menu item or separator that
    // stands for it in the overflow menu.
    struct Member {
        QAbstractButton* view = nullptr;  // a button or the divider
        QAction* item = nullptr;          // an overflowed button or divider
        bool isDivider = false;
        QString title() const;
        bool isOn() const;
        void setOn(bool on) const;
        bool overflowed() const { return item != nullptr; }
    };
    using Segment = QList<Member>;

    explicit LRFilterBar(QWidget* parent = nullptr);
    ~LRFilterBar() override;

    void addItemsWithTitles(const QStringList& titles, const QByteArray& selector, QObject* sender);
    QString getSelectedTitleInSegment(int segment) const;
    void selectTitle(const QString& title, int segment);

    static QColor topColor();     // RGB (0.596, 0.631, 0.690): the lower edge of an off button
    static QColor bottomColor();  // RGB (0.678, 0.718, 0.765): its upper edge

    // Lays the bar out again for its current size, keeping the member that is on per segment.
    void resizeSubviewsWithOldSize(const QSize& oldSize);

    // Layout as it stands, for the bar's owner and for tests.
    const QList<Segment>& segments() const { return buttonsDictionary_; }
    int buttonX() const { return buttonX_; }
    LROverflowButton* overflowButton() const { return overflowButton_; }
    QMenu* overflowMenu() const { return overflowMenu_; }
    bool isOverflowing() const;

    QSize sizeHint() const override { return {300, 25}; }

public slots:
    void performActionForButton(QObject* member);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void fill(const QStringList& titles, const QByteArray& selector, QObject* sender);
    void addButtonWithTitle(const QString& title);
    void addDivider();
    void createOverflowMenu();
    int limit() const;
    int centredY(int height) const;
    void memberClicked(const Member& member);

    int buttonX_ = 5;
    LROverflowButton* overflowButton_ = nullptr;
    QMenu* overflowMenu_ = nullptr;
    QStringList originalArray_;
    bool remembered_ = false;
    QByteArray originalSelector_;
    QPointer<QObject> originalSender_;
    QList<Segment> buttonsDictionary_;
};
