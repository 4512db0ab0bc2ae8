#pragma once
// The quick-search pop-up: a borderless, see-through panel laid over the toolbar search field,
// with a text field of its own exactly where the toolbar field is and the document search's
// results below it (DVSearchMenuView). It follows the document window, closes as soon as it
// stops being the active window or the user presses Escape, and hides while the application is
// in the background. The
// document makes one per document on first use and shows it again each later time.
//
// What lies behind the pop-up shows through it blurred (radius 2) when the machine can run
// image filters.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

class DVSearchMenuView;
class QLineEdit;

class DVSearchMenuWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int popUpWidth = 339;
    static constexpr int madeHeight = 45;
    static constexpr int reattachedHeight = 37;
    static constexpr int blurDelay = 100;  // milliseconds after making

    // Makes the pop-up for the toolbar field and runs the search for the field's text; the
    // caller then shows it with makeKeyAndOrderFront().
    explicit DVSearchMenuWindow(QLineEdit* searchField);
    ~DVSearchMenuWindow() override;

    // Attaches the pop-up to the field again and searches for the field's text.
    void setSearchField(QLineEdit* searchField);
    // The field and window of the last re-attach (none before the first).
    QLineEdit* searchField() const { return searchField_; }
    QWidget* mainWindow() const { return mainWindow_; }
    DVSearchMenuView* searchMenuView() const { return searchMenuView_; }

    // The pop-up's frame on the screen for a field and a height (top-left origin): its right
    // edge 5 points right of the field's, its own field exactly over a 22-high toolbar field.
    static QRect placedFrame(const QWidget* field, int height);

    void makeKeyAndOrderFront();
    // Takes the pop-up off screen; it can be shown again.
    void doClose();
    bool canBecomeKeyWindow() const { return true; }
    // The pop-up stopped being the active window: closes it, empties the remembered field and
    // takes the focus from the remembered window's views.
    void resignKeyWindow();
    // Gives the pop-up's field the focus and, when image filters can run, blurs what is behind.
    void enableBlurForWindow(QWidget* window);
    bool blurEnabled() const { return blurEnabled_; }

    // The document window closes or is resized to the proposed size (answered unchanged): the
    // pop-up closes, or moves sideways by the change of the window's width.
    void windowWillClose();
    QSize windowWillResize(QWidget* window, const QSize& proposed);

    // Sets the height, the top edge kept (the list sizes the pop-up with it).
    void setHeight(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void attachTo(QWidget* window);
    void followWidthChange(int delta);
    void refreshBackdrop();

    DVSearchMenuView* searchMenuView_ = nullptr;
    QPointer<QLineEdit> searchField_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> watchedWindow_;
    QImage backdrop_;
    bool blurEnabled_ = false;
    bool isKey_ = false;
};
