#pragma once
// Completion in the script text view. While the user types, a small list hangs under the caret
// with the names that complete the word before it: the library's top-level objects and the
// JavaScript keywords, and after a dotted prefix ("Data.", "window.KeltoController.") the
// members that the scripting help pages (KTScriptKnowledgeBase) list for it. Up and Down move
// through the list; Return, Tab or Right insert the rest of the chosen name; Escape closes it.
//
// The controller watches the text view (its key presses, text, caret, focus and scrolling); the
// keyboard always stays with the text view. The list opens by itself whenever the text before
// the caret has candidates.

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

class KTCodeSenseView;
class KTCodeSenseWindow;
class KTScriptKnowledgeBase;
class QKeyEvent;


class KTCodeSenseController : public QObject {
    Q_OBJECT
public:
    // Serves textView (may be null; see setTextViewObject) and is a child of it.
    explicit KTCodeSenseController(QPlainTextEdit* textView);
    ~KTCodeSenseController() override;

    // The top-level names and the keywords, in the order the list shows them.
    static const QStringList& classes();
    static const QStringList& keywords();
    // Whether a top-level name or keyword is offered for the typed word: it begins with the
    // word, where a lower-case letter typed also stands for its capital ("d" offers "Data" and
    // "do", "D" only "Data"); an empty word offers nothing.
    static bool offers(const QString& name, const QString& word);

    void setTextViewObject(QPlainTextEdit* textView);
    QPlainTextEdit* textView() const { return liveTextView(); }
    KTCodeSenseWindow* csWindow() const { return csWindow_; }
    KTCodeSenseView* view() const { return view_; }

    // Finds the completion path before the caret and its candidates.
    void match();
    // match, then shows the list when it has candidates (hides it otherwise), keeping the
    // selected position.
    void refresh();
    void setShown(bool shown);
    bool isShown() const { return isShown_; }
    // Ignored while the list is hidden; clamped to the list.
    void setSelectedMatch(int index);
    // Inserts the rest of the selected candidate at the caret (one undo step).
    void confirmCodeSense();
    void cancelCodeSense();

    QStringList matches() const { return matches_; }
    QStringList components() const { return components_; }
    int selectedMatch() const { return selectedMatch_; }
    int numberOfMatchedCharacters() const;
    QString matchLeftForIndex(int index) const;
    QString matchRightForIndex(int index) const;
    QString selectedMatchString() const { return matchLeftForIndex(selectedMatch_); }
    QString selectedMatchRight() const { return matchRightForIndex(selectedMatch_); }

    // Words longer than this before the caret are not completed.
    static constexpr int maxWordWalk = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text view, while it is still one (not while it is being destroyed).
    QPlainTextEdit* liveTextView() const;
    bool handleKey(QKeyEvent* event);
    void textDidChange();
    void textDidChangeSelection();
    void textDidEndEditing();
    void clipViewDidChangeBounds();

    // Kept as an object: while the text view is destroyed it is no longer a text view.
    QPointer<QObject> textView_;
    QPointer<QWidget> watchedWindow_;
    KTCodeSenseWindow* csWindow_ = nullptr;
    KTCodeSenseView* view_ = nullptr;
    int selectedMatch_ = -1;
    QStringList components_;
    QStringList matches_;
    bool isShown_ = false;
    bool didProgChange_ = false;
    bool didJustEnterText_ = false;
    QList<QMetaObject::Connection> connections_;
};
