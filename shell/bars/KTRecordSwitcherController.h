#pragma once
// The record switcher: a small pop-up that a data view opens from the row button of its bottom
// bar, with first / previous / next / last segments around a field holding the selected row's
// number. It hangs 8 points below the document window, centred on the row button, with its
// arrow pointing up; where the screen has no room below the window it sits just above the
// bottom of the screen with its arrow pointing down.
//
// The segments send gotoFirstRow, gotoPreviousRow, gotoNextRow and gotoLastRow to the delegate
// (the data view), and each showing sends it refreshValueOfTextField; the data view also takes
// the row field's edits.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class KTRecordSwitcherBackgroundView;
class KTRecordSwitcherWindow;
class QLineEdit;
class QWidget;

class KTRecordSwitcherController : public QObject {
    Q_OBJECT
public:
    // mainView: any view of the data view inside the document window; parentButton: the row
    // button; delegate: the data view.
    KTRecordSwitcherController(QWidget* mainView, QWidget* parentButton, QObject* delegate, QObject* parent = nullptr);
    ~KTRecordSwitcherController() override;

    static constexpr int kWidth = 163;
    static constexpr int kHeight = 28;

    // Where the pop-up goes: the top-left corner on the screen and whether it is upside down.
    struct Placement {
        QPoint topLeft;
        bool upsideDown = false;
    };
    // documentFrame: the document window's frame on the screen; buttonLeft: the row button's
    // left edge in the window; screen: the screen's area (all top-left origin).
    static Placement placement(const QRect& documentFrame, int buttonLeft, int buttonWidth, const QRect& screen);

    Q_INVOKABLE void toggle(QObject* sender = nullptr);
    void setShown(bool shown);
    // Whether the pop-up is visible now (it may have hidden itself).
    bool isShown() const;
    QWidget* mainWindow() const { return mainWindow_; }
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    KTRecordSwitcherWindow* window() const;
    KTRecordSwitcherBackgroundView* view() const { return view_; }
    QLineEdit* row() const { return row_; }
    QWidget* parentButton() const { return parentButton_; }

    // The window hid (it lost the keyboard or was closed).
    void windowDidHide();

private:
    void awakeFromNib();
    void placeRowField();

    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> mainView_;
    QPointer<QWidget> parentButton_;
    QPointer<KTRecordSwitcherWindow> window_;
    KTRecordSwitcherBackgroundView* view_ = nullptr;
    QLineEdit* row_ = nullptr;
    bool isShown_ = false;
};
