#pragma once
// Edits under way: text typed into a cell, a field or a box that waits for Return or for the
// keyboard focus to leave before it reaches its record. An edit under way counts as a change:
// before a document decides whether it has changes (Save, Close, Quit, Revert to Saved, another
// document's window coming to the front, the end of the desktop session), it brings the edits
// under way of its windows into itself (KTDocumentBase::commitEditing()), as the person leaving
// the field would.
//
// One way for every view: a view with the keyboard focus ends its editing by giving the focus up
// for a moment, its own focus-out commit storing what was typed, as when the person clicks
// elsewhere; the focus then comes back. Views for which that is not enough say so here, with what
// ends their editing: one whose typed text waits for Return only (a naming bar), one whose typed
// text its record may refuse (a Number cell: the text then stays, and the refusal is told in the
// view's words), one that edits for a document from a window of its own (the Data window).
// Main thread only.

#include <QStringList>
#include <functional>

class KTDocumentBase;
class QLineEdit;
class QWidget;

class KTEditsUnderWay {
public:
    struct Editor {
        // Whether typed text waits in the view now.
        std::function<bool()> isEditing;
        // Stores it as Return or leaving the view would. Answers nothing when it was stored (or
        // nothing waited), else the view's words on why it was not; the typed text then stays.
        std::function<QString()> commit;
        // The document the view edits for, when it is not the document of the view's window (a
        // window shared by every document); none: the document of the view's window.
        std::function<KTDocumentBase*()> document;
    };
    // Registers the view's editor for as long as the view lives, and the owner of what the editor
    // uses (when given) too. A view registered again replaces its editor.
    static void add(QWidget* view, Editor editor, const QObject* owner = nullptr);
    // A field whose typed text waits for Return only (a naming bar): under way while it is open
    // (isOpen, when given: its bar is out), shows, takes keys and holds text the person typed since
    // it was set; `take` does what Return does and answers nothing when the text was taken, else
    // why not (the text then stays).
    static void addReturnField(QLineEdit* field, std::function<QString()> take, const QObject* owner = nullptr,
                               std::function<bool()> isOpen = {});

    // The edits under way of a document: in its windows (their sheets included) and in the views
    // that edit for it.
    static bool anyFor(const KTDocumentBase* document);
    // Ends them; answers the refusals, in the views' words.
    static QStringList commitFor(KTDocumentBase* document);
    // The same inside a widget (a tab's view that is left or closed).
    static bool anyWithin(const QWidget* scope);
    static QStringList commitWithin(QWidget* scope);
    // Whether a registered view inside the widget holds typed text still (one it refused): the
    // view's own clean-up would store it, refused again, and lose it, so it waits.
    static bool heldWithin(const QWidget* scope);

    // Whether typed text waits in a widget that did not register: a cell editor of a list or
    // table, a text field or a spin box whose text the person changed since it was set.
    static bool isTypingInto(const QWidget* widget);
};
