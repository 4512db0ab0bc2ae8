#pragma once
// The designer's palette: one category of ready-made controls at a time, each a fresh copy of a
// prototype wrapped as a placed control that is dragged (copied) onto the canvas, never moved.
// The prototypes stay hidden, so dragging and editing never change them. There is a page for
// every index the category bar offers (0 to 7); the shapes have a page of their own.

#include <QList>
#include <QWidget>

class FDControl;

class FDOptionsControlsPane : public QWidget {
    Q_OBJECT
public:
    enum Page { Buttons = 0, Text = 1, Misc = 2, Data = 3, Shapes = 4 };
    static constexpr int kPageCount = 8;

    explicit FDOptionsControlsPane(QWidget* parent = nullptr);

    // Shows the page of that index; an index outside the pages is ignored.
    void switchToViewAtIndex(int index);
    void buttons() { switchToViewAtIndex(Buttons); }
    void text() { switchToViewAtIndex(Text); }
    void misc() { switchToViewAtIndex(Misc); }
    void data() { switchToViewAtIndex(Data); }
    void shapes() { switchToViewAtIndex(Shapes); }
    int currentPage() const { return current_; }

    // The prototypes of a page, in their layout positions (owned by the pane, never shown).
    QList<QWidget*> prototypes(int page) const;
    void addPrototype(int page, QWidget* prototype);

    // The placed copies now shown.
    QList<FDControl*> samples() const;

    // A copy of a control through its archive; nothing when it cannot be archived and read back.
    static QWidget* copyUsingCoding(const QWidget* control);

private:
    void removeAllSubviews();
    QWidget* pages_[kPageCount];
    int current_ = -1;
};
