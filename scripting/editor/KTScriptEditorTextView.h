#pragma once
// The text view in which scripts are written. Beyond a plain text view it
//   - keeps the indentation when a line is broken, and indents once more (one tab) after a line
//     that ends with "{";
//   - lines a "}" typed among the blanks at the start of a line up with its opening brace;
//   - never lets Tab overwrite a selection: within a line's indentation Tab does nothing,
//     further right it only moves the caret to the selection's end;
//   - hands the find commands of the main menu to the editor's find bar (fileFindView);
//   - shows line numbers in its gutter (KTScriptLineNumberView) on the left.
// Every change goes through the document's own editing path, so it can be undone; a line break
// with the indentation it brings is one undo step.
//
// A script whose lines the view does not lay out (KTTextLines) is shown read-only with its long
// lines cut; the view then knows the whole text the lines stand for (setCutOf()), and what is
// copied or dragged from it is that text's.

#include "platform/KTBoundedPlainTextEdit.h"

#include <QPointer>

class KTScriptLineNumberView;

// What the find bar answers: the find commands by tag (1 show, 2 next, 3 previous, 4 use the
// selection), and whether a command would do something now.
class KTFileFindTarget {
public:
    virtual ~KTFileFindTarget() = default;
    virtual void action(int tag) = 0;
    virtual bool validatesAction(int tag) const = 0;
};

// What takes the main menu's find commands while it has the keyboard focus: the script text,
// the find bar and the bar's fields, each of which hands the command to the bar.
class KTFileFindResponder {
public:
    virtual ~KTFileFindResponder() = default;
    virtual void performFileFindPanelAction(int tag) = 0;
    virtual bool validateFileFindPanelAction(int tag) const = 0;
};

class KTScriptEditorTextView : public KTBoundedPlainTextEdit, public KTFileFindResponder {
    Q_OBJECT
public:
    explicit KTScriptEditorTextView(QWidget* parent = nullptr);

    QWidget* fileFindView() const { return fileFindView_; }
    void setFileFindView(QWidget* view) { fileFindView_ = view; }
    void performFileFindPanelAction(int tag) override;
    bool validateFileFindPanelAction(int tag) const override;

    void insertNewline();
    void insertTab();
    // Typed text: "}" is lined up with its opening brace; anything else goes in as typed.
    void insertText(const QString& text);

    KTScriptLineNumberView* gutter() const { return gutter_; }
    // The visible lines: (line number from 1, top in viewport coordinates, height).
    struct VisibleLine {
        int number;
        int top;
        int height;
    };
    QList<VisibleLine> visibleLines() const;
    int gutterWidth() const;

    // The view shows `whole` with its long lines cut (KTTextLines::shownText()); a null text ends
    // this.
    void setCutOf(const QString& whole) { cutOf_ = whole; }
    bool showsCut() const { return !cutOf_.isNull(); }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateGutterWidth();
    void updateTabStops();

    QString cutOf_;
    QPointer<QWidget> fileFindView_;
    KTScriptLineNumberView* gutter_ = nullptr;
    int digits_ = 0;
};
