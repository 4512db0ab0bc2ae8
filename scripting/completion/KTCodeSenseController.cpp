/*
 * Works out what could finish the word before the caret and puts the choice into the text. A text
 * change reaches textDidChange, whose refresh has match fill components_ and matches_ and then
 * setShown place and open or close the window. Key presses pass through eventFilter first, and
 * while the list is open handleKey uses them to move in it, confirm or cancel. Two flags link the
 * signals: didProgChange_ makes textDidChange skip a change, and didJustEnterText_ tells a caret
 * move caused by an edit from a bare one.
 */
#include "scripting/completion/KTCodeSenseController.h"

#include "scripting/completion/KTCodeSenseView.h"
#include "scripting/completion/KTCodeSenseWindow.h"
#include "scripting/completion/KTScriptKnowledgeBase.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// ASCII letters and digits only, so "_", "$" and accented letters end the backward walk in match:
// after "my_da" the word is "da".
bool isWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isMoveKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

}  // namespace

KTCodeSenseController::KTCodeSenseController(QPlainTextEdit* textView) : QObject(textView)
{
    csWindow_ = new KTCodeSenseWindow(this);
    view_ = new KTCodeSenseView(this);
    csWindow_->setContentView(view_);
    match();
    setTextViewObject(textView);
}

KTCodeSenseController::~KTCodeSenseController()
{
    // The window is a top-level widget without a parent, so nothing else deletes it.
    delete csWindow_;
}

const QStringList& KTCodeSenseController::classes()
{
    static const QStringList names = {QStringLiteral("Data"), QStringLiteral("Form"), QStringLiteral("Tools"),
                                      QStringLiteral("Document"), QStringLiteral("Kelto")};
    return names;
}

const QStringList& KTCodeSenseController::keywords()
{
    static const QStringList words = [] {
        QStringList w;
        for (const char* k : {"break", "case", "catch", "continue", "default", "delete", "do", "else", "false",
                              "finally", "for", "function", "if", "in", "instanceof", "new", "null", "return",
                              "switch", "this", "throw", "true", "try", "typeof", "var", "void", "while", "with"})
            w.append(QString::fromLatin1(k));
        return w;
    }();
    return words;
}

bool KTCodeSenseController::offers(const QString& name, const QString& word)
{
    if (word.isEmpty() || word.size() > name.size())
        return false;
    // "da" fits "Data" because the small d equals the capital's lower-case form; "dA" fails at the
    // second letter, as a typed capital must match exactly.
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar typed = word.at(i);
        const QChar c = name.at(i);
        if (typed == c || (typed.isLower() && typed == c.toLower()))
            continue;
        return false;
    }
    return true;
}

QPlainTextEdit* KTCodeSenseController::liveTextView() const
{
    // While the text view is being destroyed it is no longer a text view, and nothing of it
    // may be asked.
    return qobject_cast<QPlainTextEdit*>(textView_.data());
}

void KTCodeSenseController::setTextViewObject(QPlainTextEdit* textView)
{
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    if (QPlainTextEdit* old = liveTextView())
        old->removeEventFilter(this);
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    textView_ = textView;
    if (!textView)
        return;
    textView->installEventFilter(this);
    QTextDocument* document = textView->document();
    connections_ << connect(document, &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        // A change of formats alone (the colouring) is no edit.
        if (removed || added)
            didJustEnterText_ = true;
    });
    connections_ << connect(textView, &QPlainTextEdit::textChanged, this, &KTCodeSenseController::textDidChange);
    connections_ << connect(textView, &QPlainTextEdit::cursorPositionChanged, this,
                            &KTCodeSenseController::textDidChangeSelection);
    for (QScrollBar* bar : {textView->verticalScrollBar(), textView->horizontalScrollBar()})
        connections_ << connect(bar, &QScrollBar::valueChanged, this, &KTCodeSenseController::clipViewDidChangeBounds);
}

// ---- Matching -----------------------------------------------------------------------------------

void KTCodeSenseController::match()
{
    QPlainTextEdit* textView = liveTextView();
    components_.clear();
    matches_.clear();
    // A locked text (an outside editor has it) takes no typing, so nothing is offered.
    if (!textView || textView->isReadOnly()) {
        selectedMatch_ = -1;
        return;
    }
    const QTextDocument* document = textView->document();
    const int caret = textView->textCursor().position();
    QStringList components{QString()};
    bool dotBeforeCaret = false;
    bool previousWasDot = false;
    bool tooLong = false;
    // Walks back from the caret and collects the path innermost first: "window.KeltoController.ab"
    // becomes "ab", "KeltoController", "window". The first character that is neither a word
    // character nor a dot ends it, as do two dots in a row.
    for (int pos = caret - 1; pos >= 0; --pos) {
        // The limit counts the whole dotted path: at the 1001st character back the walk gives up,
        // and both lists stay empty.
        if (caret - pos > maxWordWalk) {
            tooLong = true;
            break;
        }
        const QChar c = document->characterAt(pos);
        if (c == u'.') {
            if (previousWasDot)
                break;
            if (pos == caret - 1)
                dotBeforeCaret = true;
            components.append(QString());
            previousWasDot = true;
        } else if (isWordCharacter(c)) {
            components.last().prepend(c);
            previousWasDot = false;
        } else {
            break;
        }
    }
    if (tooLong)
        return;
    // Empty parts come from a dot at either end. They are dropped, then one is put back in front
    // if the caret follows a dot: "Data." gives "" and "Data" and asks for members with an empty
    // prefix, while "Data" gives one part and is looked up among the top-level names and keywords.
    components.removeAll(QString());
    if (dotBeforeCaret)
        components.prepend(QString());
    components_ = components;

    if (components_.size() > 1) {
        matches_ = KTScriptKnowledgeBase::sharedKnowledgeBase()->suggestionsForPath(components_);
    } else if (!components_.isEmpty()) {
        const QString& word = components_.last();
        for (const QStringList* list : {&classes(), &keywords()})
            for (const QString& name : *list)
                if (offers(name, word))
                    matches_.append(name);
    }
}

void KTCodeSenseController::refresh()
{
    // While the list stays open the selected position stays (clamped to the new list); a list
    // that opens starts at its first name.
    const bool wasShown = isShown_;
    // The order matters: setShown measures matches_, and setSelectedMatch does nothing until the
    // list is shown.
    match();
    setShown(!matches_.isEmpty());
    setSelectedMatch(wasShown ? selectedMatch_ : 0);
    view_->update();
}

// The innermost part is the first one, so "Data.op" gives 2 and "Data." gives 0.
int KTCodeSenseController::numberOfMatchedCharacters() const
{
    return components_.isEmpty() ? 0 : int(components_.first().size());
}

QString KTCodeSenseController::matchLeftForIndex(int index) const
{
    if (index < 0 || index >= matches_.size())
        return QString();
    return matches_.at(index).left(numberOfMatchedCharacters());
}

QString KTCodeSenseController::matchRightForIndex(int index) const
{
    if (index < 0 || index >= matches_.size())
        return QString();
    return matches_.at(index).mid(numberOfMatchedCharacters());
}

void KTCodeSenseController::setSelectedMatch(int index)
{
    if (!isShown_)
        return;
    // No wrap-around: with three names, Down on the last asks for 3 and gets 2, Up on the first
    // asks for -1 and gets 0.
    if (index < 0)
        index = 0;
    if (index >= matches_.size())
        index = int(matches_.size()) - 1;
    selectedMatch_ = index;
}

// ---- Showing --------------------------------------------------------------------------------------

void KTCodeSenseController::setShown(bool shown)
{
    QPlainTextEdit* textView = liveTextView();
    // Placement comes before the early return below, so a list that is already open is resized and
    // moved when its names or the caret change.
    if (shown && textView) {
        const QRect caret = textView->cursorRect(textView->textCursor());
        const QPoint topLeft = textView->viewport()->mapToGlobal(caret.topLeft());
        view_->sizeWindowToFit(QRect(topLeft, caret.size()));
    }
    if (shown == isShown_)
        return;
    isShown_ = shown;
    if (shown && textView) {
        // The list follows the editor's window when that moves.
        if (watchedWindow_ != textView->window()) {
            if (watchedWindow_)
                watchedWindow_->removeEventFilter(this);
            watchedWindow_ = textView->window();
            watchedWindow_->installEventFilter(this);
        }
        csWindow_->show();
        view_->update();
    } else {
        csWindow_->hide();
    }
}

// ---- Inserting and closing -------------------------------------------------------------------------

void KTCodeSenseController::confirmCodeSense()
{
    // Set before the edit because the insertion makes the text view emit textChanged, and
    // textDidChange would otherwise run refresh in the middle of this method.
    didProgChange_ = true;
    const QString candidate = matches_.value(selectedMatch_);
    QString rest = candidate.mid(numberOfMatchedCharacters());
    const bool topLevel = classes().contains(candidate);
    bool inserted = false;
    QPlainTextEdit* textView = liveTextView();
    if (!textView)
        return;
    QTextCursor cursor = textView->textCursor();
    const int typed = numberOfMatchedCharacters();
    // A word typed in lower case stands for the name as it is written ("d" for "Data"): it is
    // written so along with the rest.
    const bool respell = typed > 0 && matchLeftForIndex(selectedMatch_) != components_.first();
    // A word already complete and spelled as the name is, such as "Data", inserts nothing, gets no
    // dot and closes the list.
    if ((!rest.isEmpty() || respell) && !textView->isReadOnly()) {
        if (topLevel)
            rest += u'.';
        cursor.clearSelection();
        cursor.beginEditBlock();  // one undo step of its own
        if (respell) {
            // For "d" and "Data" this selects the one typed letter and replaces it with "D" plus
            // "ata.", giving "Data."; for "Da" the other branch just adds "ta.".
            cursor.setPosition(cursor.position() - typed, QTextCursor::KeepAnchor);
            cursor.insertText(candidate.left(typed) + rest);
        } else {
            cursor.insertText(rest);
        }
        cursor.endEditBlock();
        inserted = true;
    }
    cursor.setPosition(cursor.selectionEnd());
    // For a name ending in "()" the caret goes back one place, to stand between the brackets.
    if (candidate.endsWith(QLatin1String("()")))
        cursor.setPosition(cursor.position() - 1);
    // Must come before refresh, which reads the caret from the text view and not from this copy.
    textView->setTextCursor(cursor);
    // The change was the controller's own; the next one is the user's again.
    didProgChange_ = false;
    if (inserted && topLevel)
        refresh();
    else
        setShown(false);
}

void KTCodeSenseController::cancelCodeSense()
{
    // Stays set after the return, so the next textChanged does not reopen the list; on Backspace
    // that is the deletion the text view is about to make.
    didProgChange_ = true;
    setShown(false);
}

// ---- What the text view tells -------------------------------------------------------------------

void KTCodeSenseController::textDidChange()
{
    if (didProgChange_) {
        didProgChange_ = false;
        return;
    }
    refresh();
}

void KTCodeSenseController::textDidChangeSelection()
{
    // An edit sets the flag through contentsChange, so the caret move that comes with it leaves
    // the list open; a click finds the flag clear and closes the list.
    if (!didJustEnterText_)
        setShown(false);
    didJustEnterText_ = false;
}

void KTCodeSenseController::textDidEndEditing()
{
    // The list is worked out as on any change and closed at once, without showing it between.
    match();
    cancelCodeSense();
}

void KTCodeSenseController::clipViewDidChangeBounds()
{
    // Already shown, so setShown just places the window again and returns.
    if (isShown_)
        setShown(true);
}

bool KTCodeSenseController::handleKey(QKeyEvent* event)
{
    // Arrow and Enter keys on the number pad carry this modifier; masking it out makes them count
    // as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool plain = mods == Qt::NoModifier;
    if (plain && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        setSelectedMatch(selectedMatch_ + (key == Qt::Key_Up ? -1 : 1));
        view_->update();
        return true;
    }
    if (plain && (key == Qt::Key_Right || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)) {
        confirmCodeSense();
        return true;
    }
    // Left, Home or Shift+Up first insert the chosen name, and the text view then moves the caret
    // from there.
    if (isMoveKey(key)) {
        confirmCodeSense();
        return false;  // and the caret moves
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        cancelCodeSense();
        return false;  // and the text view deletes
    }
    if (key == Qt::Key_Escape || (key == Qt::Key_Space && mods == Qt::ControlModifier)) {
        cancelCodeSense();
        return true;
    }
    return false;
}

bool KTCodeSenseController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        clipViewDidChangeBounds();
        return false;
    }
    if (watched != textView_ || !liveTextView())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return isShown_ && handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride:
        // Escape closes the list before any shortcut of the window sees it.
        if (isShown_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press, which comes
            // back through this filter and reaches handleKey.
            event->accept();
            return true;
        }
        return false;
    case QEvent::FocusOut:
        textDidEndEditing();
        return false;
    case QEvent::Hide:
        setShown(false);
        return false;
    default:
        return false;
    }
}
