#pragma once
// The gutter of the script text view: a light grey strip with a darker dividing line at its
// right edge, and the numbers of the visible lines right-aligned in it. It draws only what is
// visible, whatever the length of the script.

#include <QWidget>

class KTScriptEditorTextView;

class KTScriptLineNumberView : public QWidget {
    Q_OBJECT
public:
    explicit KTScriptLineNumberView(KTScriptEditorTextView* textView);
    KTScriptEditorTextView* textView() const { return textView_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KTScriptEditorTextView* textView_ = nullptr;
};
