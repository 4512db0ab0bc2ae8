#include "platform/KTEditsUnderWay.h"

#include "platform/KTDocumentBase.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <vector>

namespace {

struct Entry {
    QPointer<QWidget> view;
    KTEditsUnderWay::Editor editor;
    QPointer<const QObject> owner;
    bool owned = false;
    bool gone() const { return view.isNull() || (owned && owner.isNull()); }
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

// The registered views that still live, in the order they came.
std::vector<Entry> liveEntries()
{
    std::vector<Entry>& list = entries();
    std::erase_if(list, [](const Entry& e) { return e.gone(); });
    return list;
}

// Whether the widget lies in the scope, across the windows of sheets and panels that belong to it.
bool inside(const QWidget* scope, const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == scope)
            return true;
    return false;
}

// Whether a registered view holds the widget: its editor ends the widget's editing.
bool heldByEditor(const QWidget* widget)
{
    for (const Entry& e : liveEntries())
        if (inside(e.view, widget))
            return true;
    return false;
}

KTDocumentBase* documentOf(const Entry& e)
{
    return e.editor.document ? e.editor.document() : KTDocumentBase::documentOf(e.view);
}

// The widget with the keyboard focus gives it up and takes it back: its focus-out commit stores
// what was typed, as when the person clicks elsewhere, and the person goes on where they were.
void endTyping(QWidget* focus)
{
    QList<QPointer<QWidget>> chain;
    for (QWidget* w = focus; w && !w->isWindow(); w = w->parentWidget())
        chain.append(w);
    focus->clearFocus();
    // What took the text has it now: the field counts as unchanged since.
    if (auto* field = qobject_cast<QLineEdit*>(focus))
        field->setModified(false);
    // A cell's editor goes once its cell has the value: the focus goes back to its list.
    for (const QPointer<QWidget>& w : chain)
        if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
}

// A text its view refused stays where it was typed while the question that says so (or any other
// window) is in front: the editor does not hear that its window lost the focus, which would make
// it store the text (refused again, and thrown away). Once the person types into it again, or
// leaves it within its window, it is an editor as before.
class RefusedTextKeeper : public QObject {
public:
    explicit RefusedTextKeeper(QWidget* editor) : QObject(editor) { editor->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason)
                return true;
            letGo(watched);
        } else if (event->type() == QEvent::KeyPress) {
            letGo(watched);
        }
        return false;
    }

private:
    void letGo(QObject* watched)
    {
        watched->removeEventFilter(this);
        deleteLater();
    }
};

void keepRefusedText(QWidget* view)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !inside(view, focus))
        return;
    for (QObject* child : focus->children())
        if (dynamic_cast<RefusedTextKeeper*>(child))
            return;
    new RefusedTextKeeper(focus);
}

// One commit at a time: a commit that lets a document close (a form's script) asks nothing again.
int& committing()
{
    static int depth = 0;
    return depth;
}

template <class Chosen>
QStringList commitChosen(Chosen chosen, const std::function<bool(const QWidget*)>& focusChosen)
{
    QStringList refused;
    if (committing() > 0)
        return refused;
    ++committing();
    for (const Entry& e : liveEntries()) {
        if (e.gone() || !chosen(e) || !e.editor.isEditing || !e.editor.isEditing())
            continue;
        const QString why = e.editor.commit ? e.editor.commit() : QString();
        if (!why.isEmpty()) {
            refused << why;
            if (e.view)
                keepRefusedText(e.view);
        }
    }
    if (QWidget* focus = QApplication::focusWidget(); focus && focusChosen(focus) && !heldByEditor(focus)
                                                        && KTEditsUnderWay::isTypingInto(focus))
        endTyping(focus);
    --committing();
    return refused;
}

}  // namespace

void KTEditsUnderWay::add(QWidget* view, Editor editor, const QObject* owner)
{
    if (!view)
        return;
    std::vector<Entry>& list = entries();
    std::erase_if(list, [view](const Entry& e) { return e.gone() || e.view == view; });
    list.push_back({view, std::move(editor), owner, owner != nullptr});
}

void KTEditsUnderWay::addReturnField(QLineEdit* field, std::function<QString()> take, const QObject* owner,
                                     std::function<bool()> isOpen)
{
    add(field, {[field, isOpen] {
                    return (!isOpen || isOpen()) && field->isVisible() && field->isEnabled() && !field->isReadOnly()
                        && field->isModified() && !field->text().trimmed().isEmpty();
                },
                [field, take] {
                    const QPointer<QLineEdit> alive(field);
                    const QString why = take ? take() : QString();
                    if (why.isEmpty() && alive)
                        alive->setModified(false);
                    return why;
                },
                {}},
        owner);
}

bool KTEditsUnderWay::isTypingInto(const QWidget* widget)
{
    if (!widget)
        return false;
    // A cell's editor lies in the viewport of its list or table.
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (const auto* list = qobject_cast<const QAbstractItemView*>(w->parentWidget()); list && list->viewport() == w)
            return true;
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return !field->isReadOnly() && field->isModified();
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(widget)) {
        const auto* field = box->findChild<const QLineEdit*>();
        return !box->isReadOnly() && field && field->isModified();
    }
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->isReadOnly() && text->document()->isModified();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly() && text->document()->isModified();
    return false;
}

bool KTEditsUnderWay::anyFor(const KTDocumentBase* document)
{
    if (!document)
        return false;
    for (const Entry& e : liveEntries())
        if (documentOf(e) == document && e.editor.isEditing && e.editor.isEditing())
            return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && KTDocumentBase::documentOf(focus) == document && !heldByEditor(focus) && isTypingInto(focus);
}

QStringList KTEditsUnderWay::commitFor(KTDocumentBase* document)
{
    if (!document)
        return {};
    return commitChosen([document](const Entry& e) { return documentOf(e) == document; },
                        [document](const QWidget* focus) { return KTDocumentBase::documentOf(focus) == document; });
}

bool KTEditsUnderWay::anyWithin(const QWidget* scope)
{
    if (!scope)
        return false;
    if (heldWithin(scope))
        return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && inside(scope, focus) && !heldByEditor(focus) && isTypingInto(focus);
}

bool KTEditsUnderWay::heldWithin(const QWidget* scope)
{
    if (!scope)
        return false;
    for (const Entry& e : liveEntries())
        if (inside(scope, e.view) && e.editor.isEditing && e.editor.isEditing())
            return true;
    return false;
}

QStringList KTEditsUnderWay::commitWithin(QWidget* scope)
{
    if (!scope)
        return {};
    return commitChosen([scope](const Entry& e) { return inside(scope, e.view); },
                        [scope](const QWidget* focus) { return inside(scope, focus); });
}
