#pragma once
// The borderless window of the completion list. It floats above the script editor's window,
// never takes the keyboard (the text view keeps it) and holds the list view as its content.

#include <QWidget>

class KTCodeSenseController;
class KTCodeSenseView;

class KTCodeSenseWindow : public QWidget {
    Q_OBJECT
public:
    explicit KTCodeSenseWindow(KTCodeSenseController* controller);

    KTCodeSenseController* controller() const { return controller_; }
    KTCodeSenseView* contentView() const { return contentView_; }
    void setContentView(KTCodeSenseView* view);
    // Moves and sizes the window (global coordinates) and redraws the list.
    void setFrame(const QRect& frame);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KTCodeSenseController* controller_ = nullptr;
    KTCodeSenseView* contentView_ = nullptr;
};
