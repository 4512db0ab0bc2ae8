#pragma once
// The script editor's find-and-replace bar. It lives in the container that also holds the
// script's text view (aux, the scrolled text) and places itself: open, along the container's top
// edge with the text below it; closed, just above the top edge, out of sight, the text filling
// the container. It is 37 points high as a one-row bar and 96 to 250 points expanded, where it
// adds Replace and Find, the Wrap Around / Ignore Case / Selected Text Only check boxes and the
// History and Regex Options pull-downs; a drag at its bottom-right corner resizes it (and the
// window's width).
//
// Plain mode searches with KTFileFindController_Normal, regular-expression mode (the toggle left
// of the find field) with KTFileFindController_Regex. The bar shows no messages: the selection
// shows what was found; in regular-expression mode both fields turn pale red for an invalid
// expression (or one that ran too long: "Pattern is too complex" as the find field's tip) and
// pale green otherwise.
//
// The find commands (1 show, 2 find next, 3 find previous, 4 use the selection for find) are
// items of the main menu's Edit menu with their keys; they reach the bar from the editor, the
// text view and the bar's own fields. The bar takes no keys of its own. The commands are
// ignored while the bar is not openable (the editor's naming bar or an external edit).

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/find/KTFileFindController_Normal.h"
#include "scripting/find/KTFileFindController_Regex.h"

#include <QPointer>
#include <QWidget>

class KTFileFindBorderlessButton;
class KTFileFindCheckButton;
class KTFileFindGradientButton;
class KTFileFindPopupButton;
class KTFileFindSegmentedControl;
class KTFileFindTextField;
class QMenu;
class QAction;

class KTFileFindView : public QWidget, public KTFileFindTarget, public KTFileFindResponder {
    Q_OBJECT
public:
    explicit KTFileFindView(QWidget* parent = nullptr);
    ~KTFileFindView() override;

    // The outlets: the script text view and the scrolled view that holds it (the text view
    // itself when it scrolls its own text). Both controllers search tv.
    void setTextView(QPlainTextEdit* tv, QWidget* aux);
    QPlainTextEdit* textView() const { return tv_; }

    void action(int code) override;
    // Whether the command would do something now: nothing while the bar is not openable; find
    // next and previous need a find string, use selection for find a selection in the text.
    bool validatesAction(int code) const override;
    void performFileFindPanelAction(int code) override { action(code); }
    bool validateFileFindPanelAction(int code) const override { return validatesAction(code); }
    void setOpenable(bool openable);
    bool openable() const { return openable_; }
    // Opens the bar (or refocuses its find field when open). Nothing while not openable.
    void openBar();
    // Closes the bar; also while not openable.
    void closeBar();
    bool isOpen() const;
    void setHeightForState(int state);
    void setup();

    void findButtons(bool forward);
    void setFieldColors(int result);
    void controlTextDidChange();

    // Control actions.
    void expandButton();
    void regexButton();
    void replaceOne();
    void replaceAll();
    // Ends a Replace All still going in pieces (either mode) at once.
    void finishReplacing();
    void replaceAndFind();
    void wrapAround(bool on);
    void ignoreCase(bool on);
    void selectedTextOnly(bool on);
    void historyMenu(QAction* item);
    void regexOptionsMenu(QAction* item);
    void syntaxMode(QAction* item);

    int state() const { return state_; }
    bool regexMode() const { return regexMode_; }
    KTFileFindController_Normal* controller() const { return controller_; }
    KTFileFindController_Normal* normalController() const { return normal_.get(); }
    KTFileFindController_Regex* regexController() const { return regex_.get(); }
    KTFileFindTextField* findField() const { return findField_; }
    KTFileFindTextField* replaceField() const { return replaceField_; }
    KTFileFindBorderlessButton* expandControl() const { return expand_; }
    KTFileFindBorderlessButton* regexToggle() const { return regexToggle_; }
    KTFileFindSegmentedControl* arrows() const { return arrows_; }
    KTFileFindGradientButton* replaceControl() const { return replace_; }
    KTFileFindGradientButton* replaceAllControl() const { return replaceAll_; }
    KTFileFindGradientButton* replaceAndFindControl() const { return replaceAndFind_; }
    KTFileFindBorderlessButton* closeControl() const { return close_; }
    KTFileFindCheckButton* wrapAroundControl() const { return wrapAround_; }
    KTFileFindCheckButton* ignoreCaseControl() const { return ignoreCase_; }
    KTFileFindCheckButton* selectedTextOnlyControl() const { return selectedTextOnly_; }
    KTFileFindPopupButton* historyControl() const { return history_; }
    KTFileFindPopupButton* regexOptionsControl() const { return regexOptions_; }
    QMenu* historyItems() const { return historyMenu_; }
    QMenu* regexOptionItems() const { return regexOptionsMenu_; }
    QMenu* syntaxOptions() const { return syntaxOptions_; }
    // The history's entries, newest first: (text, 1 regular expression / 0 plain).
    QList<std::pair<QString, int>> historyEntries() const;

    // The pale red and pale green of the fields in regular-expression mode.
    static QColor invalidColor();
    static QColor validColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The replace field tells (by its colour and tip) whether the last replacement was refused
    // for its size.
    void showReplaceRefusal();
    void historyAddTagItem();
    void recordHistory(const QString& text);
    void switchMode(bool regex);
    // The height rule of opening and resizing: below 66 the normal bar, else expanded, 96..250.
    int heightForRequest(int height);
    // Places the bar at the top of its container with the text below it.
    void placeOpen(int height);
    void placeText();

    QPointer<QPlainTextEdit> tv_;
    QPointer<QWidget> aux_;
    KTFileFindController_Normal* controller_ = nullptr;
    std::unique_ptr<KTFileFindController_Normal> normal_;
    std::unique_ptr<KTFileFindController_Regex> regex_;

    KTFileFindBorderlessButton* expand_ = nullptr;
    KTFileFindBorderlessButton* regexToggle_ = nullptr;
    KTFileFindTextField* findField_ = nullptr;
    KTFileFindTextField* replaceField_ = nullptr;
    KTFileFindSegmentedControl* arrows_ = nullptr;
    KTFileFindGradientButton* replace_ = nullptr;
    KTFileFindGradientButton* replaceAll_ = nullptr;
    KTFileFindGradientButton* replaceAndFind_ = nullptr;
    KTFileFindBorderlessButton* close_ = nullptr;
    KTFileFindCheckButton* wrapAround_ = nullptr;
    KTFileFindCheckButton* ignoreCase_ = nullptr;
    KTFileFindCheckButton* selectedTextOnly_ = nullptr;
    KTFileFindPopupButton* history_ = nullptr;
    KTFileFindPopupButton* regexOptions_ = nullptr;
    QMenu* historyMenu_ = nullptr;
    QMenu* regexOptionsMenu_ = nullptr;
    QMenu* syntaxOptions_ = nullptr;

    bool openable_ = true;
    bool regexMode_ = false;
    bool open_ = false;
    int state_ = 0;
    bool resizing_ = false;
    QPoint startPoint_;
    QRect startRect_;
    QRect startFindViewRect_;
    QRect startAuxFrame_;
};
