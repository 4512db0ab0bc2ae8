/*
 * Chooses and plays the steps of a random walk through a document's window. step() looks at the
 * selected tab and asks the chooser for its kind of view. The answer is a Step (its words, a
 * closure that acts, a place and a kind), or nothing when no such step fits. Closures act later
 * than the look, so they hold QPointers and check again what they reach. The edits of grids, forms
 * and the Data window share one path: each builds a ledger Edit and hands runEdit() closures that
 * it plays as follow-ups in a fixed order: clicks, check of the record, typing, commit.
 */
#include "fuzz/KTCrashWork.h"

#include "app/DVMainMenu.h"
#include "app/DVMenu.h"
#include "core/data/KTDatabase.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsView.h"
#include "document/MyDocument.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEView.h"
#include "fuzz/KTCrashActors.h"
#include "fuzz/KTCrashTally.h"
#include "panels/DVOverview.h"
#include "panels/KTOverviewObjectView.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabItemLayer.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/controls/RNArrayTableViewScrollView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

enum MouseKind { Click, DoubleClick, RightClick };

// Gives 0 to n - 1; for n of 1 or less it gives 0 without drawing from the generator. An empty
// list therefore gives index 0 too, so callers check for emptiness before they index. A test like
// pick(rng, 100) < 5 holds for 0 to 4, five times in a hundred. Each draw moves the shared stream
// on, so adding or removing one changes every later step of a given seed.
int pick(std::mt19937_64& rng, int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }

// For the words of a step, not for what is typed. Line breaks are written out first, so each
// counts as two characters towards the length: the text of 300 x's becomes 40 of them and the
// ellipsis.
QString shortened(QString text, int length = 40)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text.size() > length ? text.left(length) + QStringLiteral("…") : text;
}

// Null for a null view as well as for one of another class, since qobject_cast passes null
// through. gridOf() and formOf() lean on this and can be asked about any view.
QObject* controllerOf(QWidget* view)
{
    auto* identified = qobject_cast<DVIdentifiedView*>(view);
    return identified ? identified->controller() : nullptr;
}

DVTableEditView* gridOf(QWidget* view)
{
    // The editor is the one active at the moment of the call. Code that runs after other gestures
    // asks again, as the click of commitGesture() does.
    auto* container = qobject_cast<DVTableEditContainer*>(controllerOf(view));
    return container ? container->activeEditor() : nullptr;
}

DVFormDataController* formOf(QWidget* view)
{
    auto* container = qobject_cast<DVFormDataContainer*>(controllerOf(view));
    return container ? container->activeEditor() : nullptr;
}

// Null without a document, a tab view or a selected tab. step() then tries to open an object, as
// there is nothing to work in.
QWidget* selectedView(MyDocument* doc)
{
    KTTabViewItem* item = doc && doc->tabView() ? doc->tabView()->selectedTabViewItem() : nullptr;
    return item ? item->view() : nullptr;
}

// A widget the person can see and click.
bool shown(QWidget* w) { return w && w->isVisible() && w->isEnabled() && !w->visibleRegion().isEmpty(); }

// The text views of a kind in a view that show and take keys.
template <typename TextView>
QList<TextView*> editableTexts(QWidget* view)
{
    QList<TextView*> texts;
    // The viewport is tested and not the text view, because the viewport is the widget that the
    // clicks are aimed at. An empty visible region (scrolled away or covered by its parents'
    // edges) rules a view out even when it counts as visible.
    for (TextView* t : view->findChildren<TextView*>())
        if (shown(t->viewport()) && !t->isReadOnly())
            texts << t;
    return texts;
}

// The rows of the grid on the screen now.
QList<int> rowsShown(DVTableDataTableView* view)
{
    QList<int> rows;
    // rowAt() gives -1 where no row lies, so an empty grid ends here with an empty list.
    const int first = view->rowAt(0);
    if (first < 0)
        return rows;
    // The rows may end above the bottom of the viewport, and rowAt() then gives -1 there. With 5
    // rows of 20 pixels in a viewport 400 high, rowAt(399) is -1 and the last row is taken from
    // the model: 4.
    int last = view->rowAt(view->viewport()->height() - 1);
    if (last < 0)
        last = view->model()->rowCount() - 1;
    // The range runs over row numbers, so rows hidden between the first and the last have to be
    // left out one by one.
    for (int row = first; row <= last; ++row)
        if (!view->isRowHidden(row))
            rows << row;
    return rows;
}

// The cell's rectangle in the grid's viewport, where it shows whole enough to be clicked.
QRect cellRect(DVTableDataTableView* view, int row, int column)
{
    // The rectangle is cut to the viewport, so its centre is a point that can be clicked even when
    // the cell is partly scrolled away. A cell of which a strip 5 pixels wide shows gives an empty
    // rectangle; callers test isEmpty() before they aim.
    const QRect cell = view->visualRect(view->model()->index(row, column)).intersected(view->viewport()->rect());
    return cell.width() >= 6 && cell.height() >= 6 ? cell : QRect();
}

// The text of the editor that has the keys inside `within` (a grid's cell editor, a form's
// field, the Data panel's text): null when the keys are elsewhere.
QString editorTextIn(QWidget* within)
{
    QWidget* focus = QApplication::focusWidget();
    // The widget itself counts as well as its descendants: a form's line edit has the keys itself,
    // while a grid's cell editor is a child of the view.
    if (!within || !focus || (focus != within && !within->isAncestorOf(focus)))
        return QString();
    // An emptied editor must not look like a missing one. runEdit() abandons the edit on a null
    // string but takes an empty one as the value typed, so a null text is turned into an empty
    // string here and below.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return line->text().isNull() ? QStringLiteral("") : line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return plain->toPlainText().isNull() ? QStringLiteral("") : plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(focus))
        return rich->toPlainText().isNull() ? QStringLiteral("") : rich->toPlainText();
    return QString();
}

// Watches an editor from the first key typed until the key that ends its edit reaches it: when
// the keyboard focus leaves the editor before (a window that came up took the keys, its
// activation queued before a key), the editor ended then, as the person leaving it would, and the
// keys after went elsewhere or began an edit of their own.
class FocusWatch : public QObject {
public:
    // The watch is a child of the editor, so it goes with it when the editor is destroyed first;
    // the lost callback is not called then. Whoever keeps a pointer to a watch needs a QPointer,
    // since it also deletes itself once it is finished.
    FocusWatch(QWidget* editor, std::function<void()> lost)
        : QObject(editor)
        , lost_(std::move(lost))
    {
        editor->installEventFilter(this);
    }
    // The gesture that ends the edit is made: a key (watched until it arrives), or another
    // gesture (a click, Save, a tab closed), which takes the focus itself.
    void ended(bool byKey)
    {
        // Must be called just before the gesture is made. Armed too late, the watch would miss the
        // key that ends the edit and report the loss of focus that key causes.
        if (byKey)
            armed_ = true;
        else
            finish(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride to the focus widget before the KeyPress, so whichever of the
        // two is seen first shows that the ending key arrived. Until armed_ is set the keys are
        // the typing itself and pass without ending the watch. A popup that borrows the focus,
        // such as a context menu, is no loss either.
        if (armed_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
            finish(false);
        } else if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // The keys going on into an editor the first key opened inside (a grid's cell
            // editor) is no loss: that editor is watched from then on.
            QWidget* now = QApplication::focusWidget();
            // The widget that had the filter may be the editor itself or an inner one added below,
            // so the test is made against the one this event was sent to. When FocusOut arrives,
            // focusWidget() already names the new holder, and is null when no window of the
            // program has the keys.
            auto* from = qobject_cast<QWidget*>(watched);
            if (now && from && from->isAncestorOf(now)) {
                now->installEventFilter(this);
                // Kept so that finish() can take the filter off again. These are QPointers because
                // an editor opened inside a cell may be destroyed before the watch ends.
                watching_ << now;
            } else {
                finish(true);
            }
        }
        // False lets the event go on to the widget: the watch listens and holds nothing back.
        return false;
    }

private:
    // Ends the watch, with or without a report. The filters come off first, so nothing that
    // happens during the callback is watched, and clearing lost_ keeps a second call from
    // reporting again. The object is often inside its own eventFilter() here, which is why it is
    // deleted later and not at once.
    void finish(bool lost)
    {
        if (auto* w = qobject_cast<QWidget*>(parent()))
            w->removeEventFilter(this);
        for (const QPointer<QWidget>& w : std::as_const(watching_))
            if (w)
                w->removeEventFilter(this);
        watching_.clear();
        if (lost && lost_)
            lost_();
        lost_ = nullptr;
        deleteLater();
    }
    std::function<void()> lost_;
    QList<QPointer<QWidget>> watching_;
    bool armed_ = false;
};

// The record a grid's row showed as a press reached the grid (-1: no row there), the grid's
// viewport watched until then.
class PressedRecord : public QObject {
public:
    // Mouse events of a table view arrive at its viewport, so that is the widget watched and also
    // the parent. The watch has to exist before the click is sent. After the press the filter is
    // gone, but the object stays with its two values until the reader deletes it or the viewport
    // is destroyed.
    PressedRecord(DVTableEditView* grid, DVTableDataTableView* view)
        : QObject(view->viewport())
        , grid_(grid)
        , view_(view)
    {
        view->viewport()->installEventFilter(this);
    }
    qint64 id = -1;
    int column = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the view handles the press. The row is looked up while the
        // grid still stands as it was clicked, before the press can end another edit or have the
        // rows read again.
        if (event->type() == QEvent::MouseButtonPress && grid_ && view_ && watched == view_->viewport()) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            const int row = view_->rowAt(int(at.y()));
            id = row >= 0 ? grid_->rowidAt(row) : -1;
            column = view_->columnAt(int(at.x()));
            // The first press is the one that counts: later ones must not overwrite the record and
            // column.
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QPointer<DVTableEditView> grid_;
    QPointer<DVTableDataTableView> view_;
};

// The cells of the table being edited now, but not committed: a grid's open editor, a form's
// field with the keys, the Data window's cell.
QSet<QPair<qint64, QString>> editsUnderWay(const QString& table)
{
    // Gathers pairs of record and field from all visible windows, since one table may be open in
    // several at once. A set is used because the cursor's cell and an open editor often name the
    // same pair.
    QSet<QPair<qint64, QString>> cells;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        for (DVTableDataTableView* tv : w->findChildren<DVTableDataTableView*>()) {
            auto* grid = qobject_cast<DVTableEditView*>(tv->model());
            if (grid && grid->tableName() == table && tv->isTypingIntoCell()) {
                cells.insert({tv->editingRecord(), tv->columnIdentifier(tv->editingColumn())});
                // The record and field each open editor opened on (the cursor may have moved on).
                for (QWidget* editor : tv->viewport()->findChildren<QWidget*>())
                    if (const QVariant record = editor->property("ktRecord"); record.isValid())
                        cells.insert({record.toLongLong(), editor->property("ktField").toString()});
            }
            // The list editor keeps a record and column of its own, apart from the typing into a
            // cell, so it is asked separately. A record below 0 means that no list is being
            // edited.
            if (grid && grid->tableName() == table && tv->listEditRecord() >= 0)
                cells.insert({tv->listEditRecord(), tv->columnIdentifier(tv->listEditColumn())});
        }
        for (DVIdentifiedView* v : w->findChildren<DVIdentifiedView*>()) {
            auto* form = qobject_cast<DVFormDataController*>(v->controller());
            FEView* fe = form ? form->feview() : nullptr;
            if (!fe || form->contentTable() != table)
                continue;
            bool ok = false;
            // A record shown whose text is no number leaves ok false, and no field of that form is
            // added.
            const qint64 id = form->shownRecord().toLongLong(&ok);
            // The field with the keys of its window (a date picker's own line, say).
            QWidget* focus = fe->window()->focusWidget();
            // The focus is that of the form's own window and not of the application: a window
            // remembers its focus widget while another is active, so a field left half typed in a
            // window behind still counts.
            for (FEControl* c : fe->controls())
                if (ok && focus && c->NSControl() && (c->NSControl() == focus || c->NSControl()->isAncestorOf(focus)))
                    cells.insert({id, c->info().valuePath()});
        }
    }
    if (DVDataPanel* panel = DVDataPanel::lazySharedManager(); panel && panel->panel() && panel->panel()->isVisible()
                                                                && panel->table() == table) {
        bool ok = false;
        const qint64 id = panel->recordId() >= 0 ? panel->recordId() : panel->rowid().toLongLong(&ok);
        if (id >= 0)
            cells.insert({id, panel->column()});
    }
    return cells;
}

}  // namespace

KTCrashWork::KTCrashWork(KTCrashWalk* walk, KTCrashLedger* ledger, KTCrashTally* tally, KTCrashActors* actors)
    : walk_(walk)
    , ledger_(ledger)
    , tally_(tally)
    , actors_(actors)
{
}

// Picks a text to type from a list for the field's type: ordinary values mixed with ones that are
// hard to parse, quote, measure or show. 1e400 is beyond a double, 31.02.2026 is no day of the
// calendar, and one text is 300 characters long. The choice goes by position, so adding or moving
// an entry changes what a known seed types.
QString KTCrashWork::textFor(Rng& rng, const QString& type)
{
    static const QStringList text = {
        QStringLiteral("Pencil HB"), QStringLiteral("Ada"), QStringLiteral("Notes on a page"), QStringLiteral("12"),
        QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("O'Brien"), QStringLiteral("'; DROP TABLE Orders; --"),
        QStringLiteral("\"quoted\""), QStringLiteral("%_"), QStringLiteral("\U0001F600"), QStringLiteral("e\u0301"),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("<b>bold"), QStringLiteral("a\\b"),
        QStringLiteral("$NAME$"), QStringLiteral("@@Contacts.:asTable@@"), QStringLiteral("  spaced  "),
        QString(300, QLatin1Char('x'))};
    static const QStringList number = {
        QStringLiteral("12"), QStringLiteral("-3.5"), QStringLiteral("0"), QStringLiteral("1000000"), QStringLiteral("12abc"),
        QStringLiteral("abc"), QStringLiteral("1e400"), QStringLiteral("NaN"), QStringLiteral("99999999999999999999"),
        QStringLiteral("1,5"), QStringLiteral("12,5x"), QStringLiteral(" 7 "), QStringLiteral("-0"), QStringLiteral("1e3"),
        QStringLiteral(".5"), QStringLiteral("1,234.5"), QStringLiteral(" ")};
    static const QStringList date = {
        QStringLiteral("2026-12-01"), QStringLiteral("1 Dec 2026"), QStringLiteral("Dec 1, 2026"), QStringLiteral("31.02.2026"),
        QStringLiteral("2026-02-30"), QStringLiteral("today"), QStringLiteral("12"), QStringLiteral("abc"),
        QStringLiteral("1990-05-01 10:30"), QStringLiteral("01.02.2016"), QStringLiteral("1815-12-10"), QStringLiteral(" ")};
    // Any type but Number and Date gets the general texts, File Path among them.
    const QStringList& texts = type == QLatin1String("Number") ? number : type == QLatin1String("Date") ? date : text;
    return texts.at(pick(rng, int(texts.size())));
}

QString KTCrashWork::packageToReopen(Rng& rng) const
{
    const QStringList packages = ledger_->packagesWithEdits();
    // The order of the two tests matters to the stream: with no packages nothing is drawn.
    // Otherwise one time in four gives none.
    if (packages.isEmpty() || pick(rng, 4) == 0)
        return QString();
    // The last package in the ledger's list is the one offered, and just while it stands on the
    // disk as a directory; otherwise the null string says there is nothing to open again.
    return QFileInfo(packages.last()).isDir() ? packages.last() : QString();
}

// Chooses one step for the document as it stands. One roll decides between a step of the whole
// document (0 to 4), opening an object (5 to 15) and work inside the view (the rest). A branch
// that finds nothing falls through to the next, so a roll of 3 with its menu item disabled tries
// to open an object and then works in the view. Nothing is returned when the last resort finds
// nothing either.
std::optional<KTCrashWalk::Step> KTCrashWork::step(Rng& rng, MyDocument* doc, const QList<QWidget*>& windows)
{
    Q_UNUSED(windows);
    QWidget* view = selectedView(doc);
    const QString kind = KTCrashTally::kindOfView(view);
    const int roll = pick(rng, 100);
    if (roll < 5)
        if (auto s = documentStep(rng, doc))
            return s;
    const bool objectView = KTCrashTally::objectKinds().contains(kind) || kind == QLatin1String("form designer");
    // A tab that shows no object, such as the Overview or no tab at all, tries to open one
    // whatever the roll: there is little to edit there.
    if (!objectView || roll < 16)
        if (auto s = openObject(rng, doc))
            return s;
    if (!view)
        return std::nullopt;
    // The chooser for the kind of view goes first. The form and the grid are told by their
    // controllers and the others by the kind's name.
    std::optional<Step> s;
    if (formOf(view))
        s = inForm(rng, doc, view);
    else if (gridOf(view))
        s = inGrid(rng, doc, view);
    else if (kind == QLatin1String("diagram"))
        s = inDiagram(rng, doc, view);
    else if (kind == QLatin1String("report"))
        s = inReport(rng, doc, view);
    else if (kind == QLatin1String("script"))
        s = inScript(rng, doc, view);
    // The choosers give nothing for part of their rolls on purpose, and whenever their target is
    // not on the screen. The general clicks, keys and drags fill those gaps, and they also serve
    // kinds without a chooser, such as the form designer.
    if (!s)
        s = withinView(rng, view, kind);
    return s;
}

// ---- Opening the document's objects ------------------------------------------------------------------

std::optional<KTCrashWalk::Step> KTCrashWork::openObject(Rng& rng, MyDocument* doc)
{
    // The order is tied to the weights below by position: a kind added here needs its weight at
    // the same place.
    static const QStringList kinds = {QStringLiteral("table"),  QStringLiteral("query"),          QStringLiteral("form"),
                                      QStringLiteral("report"), QStringLiteral("script"),         QStringLiteral("table designer"),
                                      QStringLiteral("diagram"), QStringLiteral("form designer"), QStringLiteral("overview")};
    // A kind not entered yet, more often than not: a short walk enters each.
    QStringList fresh;
    for (const QString& k : kinds)
        if (!tally_->entered(k))
            fresh << k;
    // Otherwise mostly where people work most: the tables, the forms, the queries.
    static const int weights[] = {30, 14, 20, 8, 8, 5, 5, 4, 6};
    QString kind;
    // While kinds remain that were not entered, two times in three one of them is taken. The other
    // third goes by the weights, so a kind that can't be opened in this document does not take
    // every step.
    if (!fresh.isEmpty() && pick(rng, 3) != 0) {
        kind = fresh.at(pick(rng, int(fresh.size())));
    } else {
        // The weights are taken off the roll one after another until it falls below 0. A roll of
        // 37 leaves 7 after the tables' 30, and 7 - 14 is below 0, so it means a query. The
        // weights add up to 100, so every roll finds a kind; the fallback below serves if they are
        // changed to add up to less.
        int roll = pick(rng, 100);
        for (int i = 0; i < int(kinds.size()) && kind.isEmpty(); ++i)
            if ((roll -= weights[i]) < 0)
                kind = kinds.at(i);
        if (kind.isEmpty())
            kind = kinds.first();
    }
    // The diagram and the Overview are not named objects of a list, so they are reached through
    // the menu and need no choice of name.
    if (kind == QLatin1String("diagram"))
        return menuItem(QStringLiteral("Relationships"), doc, QStringLiteral("menus"));
    if (kind == QLatin1String("overview"))
        return menuItem(QStringLiteral("Overview"), doc, QStringLiteral("menus"));
    // The objects of the kind, by the source list's group names.
    QString group;
    KTList objects;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (kind == QLatin1String("table") || kind == QLatin1String("table designer")) {
        // The group's name is used as a key: it must equal what typeOfRow() gives in the source
        // list, and its place among the five names below picks the Overview's list.
        group = QStringLiteral("Tables");
        objects = doc->tables();
        // The same double click opens an object or its designer; the Alt key held with it makes
        // the difference for tables and forms.
        if (kind == QLatin1String("table designer"))
            modifiers = Qt::AltModifier;
    } else if (kind == QLatin1String("query")) {
        group = QStringLiteral("Queries");
        objects = doc->queries();
    } else if (kind == QLatin1String("form") || kind == QLatin1String("form designer")) {
        group = QStringLiteral("Forms");
        objects = doc->forms();
        if (kind == QLatin1String("form designer"))
            modifiers = Qt::AltModifier;
    } else if (kind == QLatin1String("report")) {
        group = QStringLiteral("Reports");
        objects = doc->reports();
    } else {
        group = QStringLiteral("Scripts");
        objects = doc->scripts();
        if (pick(rng, 4) == 0)
            modifiers = Qt::AltModifier;  // runs it
    }
    QStringList names;
    for (const KTDict& object : objects.dicts())
        names << object.string(QStringLiteral("Name"));
    // A document without objects of the chosen kind gives no step here, and step() goes on with
    // the view that shows.
    if (names.isEmpty())
        return std::nullopt;
    const QString name = names.at(pick(rng, int(names.size())));
    const bool query = kind == QLatin1String("query");
    const QString how = modifiers == Qt::AltModifier ? QStringLiteral(" with Alt held") : QString();

    // From the Overview when it shows, else from the source list.
    QWidget* view = selectedView(doc);
    if (KTCrashTally::kindOfView(view) == QLatin1String("overview")) {
        auto* overview = qobject_cast<DVOverview*>(controllerOf(view));
        // The Overview's lists are asked for by number, in the order of these names: Forms is list
        // 2.
        const int index = int(QStringList{QStringLiteral("Tables"), QStringLiteral("Queries"), QStringLiteral("Forms"),
                                          QStringLiteral("Reports"), QStringLiteral("Scripts")}
                                  .indexOf(group));
        KTOverviewObjectView* list = overview ? overview->list(index) : nullptr;
        if (list && shown(list)) {
            int row = -1;
            // The loop has no early end, so of several rows with the name the last is taken.
            for (int r = 0; r < list->numberOfRows(); ++r)
                if (list->objectAt(r).toString() == name)
                    row = r;
            if (row >= 0) {
                QPointer<KTOverviewObjectView> guard(list);
                return Step{QStringLiteral("double-click “%1” in the Overview's %2%3").arg(name, group, how),
                            [this, guard, row, modifiers, query, doc = QPointer<MyDocument>(doc)] {
                                if (!guard)
                                    return;
                                guard->scrollRowToVisible(row);
                                walk_->mouse(guard.data(), guard->rectOfRow(row).center().toPoint(), DoubleClick, modifiers);
                                // The tab does not exist until the double click has been handled,
                                // so marking it as a query's view waits for a follow-up. By then
                                // the selected view is the one the click opened, if it opened one.
                                if (query)
                                    walk_->followUps_.push_back([doc] {
                                        if (doc)
                                            KTCrashTally::markQueryView(selectedView(doc));
                                    });
                            },
                            QStringLiteral("overview"), QStringLiteral("open an object")};
            }
        }
    }
    KTNewSourceList* list = doc->sourceList();
    if (!list || !shown(list))
        return std::nullopt;
    int row = -1;
    // Both name and group are compared, because a table and a query may bear the same name and
    // headings are rows as well.
    for (int r = 0; r < list->numberOfRows(); ++r)
        if (list->itemAtRow(r).data().toString() == name && list->typeOfRow(r) == group)
            row = r;
    if (row < 0)
        return std::nullopt;
    QPointer<KTNewSourceList> guard(list);
    return Step{QStringLiteral("double-click “%1” in the source list's %2%3").arg(name, group, how),
                [this, guard, row, name, modifiers, query, doc = QPointer<MyDocument>(doc)] {
                    // The list may have changed since the step was chosen. The row must still
                    // exist and show the same name, or the double click would open something other
                    // than the step's words say.
                    if (!guard || row >= guard->numberOfRows() || guard->itemAtRow(row).data().toString() != name)
                        return;
                    guard->scrollTo(guard->itemAtRow(row));
                    // The click lands left of the row's middle by a quarter of the viewport: in a
                    // viewport 240 wide, 60 pixels to the left.
                    const QPoint at = guard->rectOfRow(row).center() - QPoint(guard->viewport()->width() / 4, 0);
                    walk_->mouse(guard->viewport(), at, DoubleClick, modifiers);
                    if (query)
                        walk_->followUps_.push_back([doc] {
                            if (doc)
                                KTCrashTally::markQueryView(selectedView(doc));
                        });
                },
                QStringLiteral("source list"), QStringLiteral("open an object")};
}

// ---- The document as a whole ---------------------------------------------------------------------------

std::optional<KTCrashWalk::Step> KTCrashWork::documentStep(Rng& rng, MyDocument* doc)
{
    // The shares are 40 for Save, 8 each for Save As…, Revert and Quit, 10 each for Close Tab,
    // Import and Export, and 6 for Close. step() comes here about five times in a hundred, so Quit
    // is chosen in about one step of 250. The titles must match the menu's texts to the letter,
    // the single ellipsis character included.
    const int roll = pick(rng, 100);
    if (roll < 40)
        return menuItem(QStringLiteral("Save"), doc, QStringLiteral("menus"));
    if (roll < 48)
        return menuItem(QStringLiteral("Save As…"), doc, QStringLiteral("menus"));
    if (roll < 56)
        return menuItem(QStringLiteral("Revert to Saved"), doc, QStringLiteral("menus"));
    if (roll < 66)
        return menuItem(QStringLiteral("Close Tab"), doc, QStringLiteral("menus"));
    if (roll < 74)
        return menuItem(QStringLiteral("Quit Kelto"), doc, QStringLiteral("menus"));
    if (roll < 84)
        return menuItem(QStringLiteral("Import…"), doc, QStringLiteral("menus"));
    if (roll < 94)
        return menuItem(QStringLiteral("Export…"), doc, QStringLiteral("menus"));
    return menuItem(QStringLiteral("Close"), doc, QStringLiteral("menus"));
}

// Finds an item by its title in all menus and their submenus, and gives a step that triggers it.
// The search has effects of its own: it makes the document's window the active one and validates
// the items. Commit gestures call this at the moment they act and run the step's closure at once.
std::optional<KTCrashWalk::Step> KTCrashWork::menuItem(const QString& title, MyDocument* doc, const QString& place)
{
    if (!walk_->menu_ || !walk_->menu_->mainMenu() || !doc || !doc->window())
        return std::nullopt;
    DVMainMenu* main = walk_->menu_->mainMenu();
    // The order counts: the window is made active before the items are validated, so that their
    // enabled state is worked out for this document and not for whichever window was in front.
    QApplication::setActiveWindow(doc->window());
    main->validateItems();
    QAction* found = nullptr;
    // A std::function, because a lambda held by auto could not call itself by name. Mnemonic marks
    // are dropped before the comparison, so “&Save” matches Save; the whole title has to agree, so
    // Save As… does not. The first match is kept.
    std::function<void(QMenu*)> find = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                find(a->menu());
            else if (!found && QString(a->text()).remove(QLatin1Char('&')) == title)
                found = a;
        }
    };
    for (QMenu* menu : main->menus())
        find(menu);
    // A disabled item makes no step, as a person could not choose it.
    if (!found || !found->isEnabled())
        return std::nullopt;
    QPointer<QAction> action(found);
    QPointer<QWidget> window(doc->window());
    // The kind sorts the step for the record. Titles not named below stay plain menu items.
    QString action_kind = QStringLiteral("menu item");
    if (title == QLatin1String("Save") || title == QLatin1String("Save As…"))
        action_kind = QStringLiteral("save");
    else if (title == QLatin1String("Revert to Saved"))
        action_kind = QStringLiteral("revert");
    else if (title == QLatin1String("Quit Kelto"))
        action_kind = QStringLiteral("quit");
    else if (title == QLatin1String("Import…") || title == QLatin1String("Export…"))
        action_kind = QStringLiteral("import or export");
    return Step{QStringLiteral("choose the menu item %1").arg(title),
                [action, window] {
                    // Another window may have come to the front, and the item may have been
                    // disabled, between the choice and the act; both are seen to again. The item
                    // goes by its QPointer in case the menu was rebuilt.
                    if (window)
                        QApplication::setActiveWindow(window);
                    if (action && action->isEnabled())
                        action->trigger();
                },
                place, action_kind};
}

// Gives a click on a toolbar item found by its identifier, which is an object name and not the
// text shown. Nothing is returned when the item isn't on the screen or is disabled, so callers can
// ask for an item that the current view may lack.
std::optional<KTCrashWalk::Step> KTCrashWork::toolbarItem(Rng& rng, MyDocument* doc, const QString& identifier, const QString& place)
{
    Q_UNUSED(rng);
    if (!doc || !doc->window())
        return std::nullopt;
    // A plain item is a button of its name; an item with a view of its own (a toggle, a pop-up)
    // stands in the toolbar as that view.
    QWidget* button = nullptr;
    for (QToolButton* b : doc->window()->findChildren<QToolButton*>(identifier))
        if (shown(b))
            button = b;
    // This second search runs over actions, since an item with its own view bears the identifier
    // on the action and not on a button.
    for (QToolBar* bar : doc->window()->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!button && a->objectName() == identifier)
                if (QWidget* box = bar->widgetForAction(a); shown(box)) {
                    const QList<QAbstractButton*> inside = box->findChildren<QAbstractButton*>();
                    // The first button inside the item's view takes the click if it can be
                    // clicked; otherwise the view itself does, at its centre.
                    button = !inside.isEmpty() && shown(inside.first()) ? inside.first() : box;
                }
    if (!button)
        return std::nullopt;
    QPointer<QWidget> guard(button);
    const QPoint at = button->rect().center();
    return Step{QStringLiteral("click the toolbar's “%1”").arg(identifier), [this, guard, at] { walk_->mouse(guard, at, Click); },
                place, QStringLiteral("click")};
}

// Chooses a general gesture inside the view or on a toolbar of its window. Side panels and other
// parts of the window are left out, so the step stays with the view that the walk is working in.
std::optional<KTCrashWalk::Step> KTCrashWork::withinView(Rng& rng, QWidget* view, const QString& place)
{
    Q_UNUSED(place);
    if (!view)
        return std::nullopt;
    QList<QWidget*> widgets;
    // Everything in the window is listed and then sifted: the view and its descendants stay, and
    // so does a widget that has a toolbar somewhere among its parents.
    for (QWidget* w : walk_->widgetsIn({view->window()}))
        if (w == view || view->isAncestorOf(w))
            widgets << w;
        else
            for (QWidget* p = w; p; p = p->parentWidget())
                if (qobject_cast<QToolBar*>(p)) {
                    widgets << w;
                    break;
                }
    if (widgets.isEmpty())
        return std::nullopt;
    // Of a hundred rolls 35 click, 10 double-click, 5 right-click, 15 act on an item, 15 type, 15
    // press keys and 5 drag. The keys go to the window and not to a chosen widget, so they reach
    // whatever has the focus.
    const int roll = pick(rng, 100);
    if (roll < 35)
        return walk_->clickStep(rng, widgets, Click);
    if (roll < 45)
        return walk_->clickStep(rng, widgets, DoubleClick);
    if (roll < 50)
        return walk_->clickStep(rng, widgets, RightClick);
    if (roll < 65)
        return walk_->itemStep(rng, widgets);
    if (roll < 80)
        return walk_->typeStep(rng, widgets, pick(rng, 8) == 0);
    if (roll < 95)
        return walk_->keyStep(rng, {view->window()});
    return walk_->dragStep(rng, widgets);
}

// ---- Edits and where they land -----------------------------------------------------------------------

std::function<void()> KTCrashWork::commitGesture(Rng& rng, MyDocument* doc, QWidget* view, QString* how)
{
    // Chooses how an edit is ended and returns the closure that does it, with its name in *how.
    // The names are more than words: runEdit() compares them with Return, Enter, Tab, Escape and
    // “another tab chosen” to decide how to watch the focus and whether the edit must end. A name
    // changed here has to be changed there as well.
    QPointer<QWidget> window(view ? view->window() : nullptr);
    const int roll = pick(rng, 100);
    // Builds the closure for a key. The window is kept as a QPointer, so a key for a window that
    // has closed in the meantime does nothing.
    const auto press = [window](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [window, code, modifiers] {
            if (window)
                KTCrashWalk::key(window, code, modifiers);
        };
    };
    if (roll < 50) {
        *how = QStringLiteral("Return");
        return press(Qt::Key_Return);
    }
    if (roll < 60) {
        *how = QStringLiteral("Tab");
        return press(Qt::Key_Tab);
    }
    if (roll < 68) {
        *how = QStringLiteral("Escape");
        return press(Qt::Key_Escape);
    }
    if (roll < 72) {
        *how = QStringLiteral("Enter");
        // The Enter of the number pad, a key of its own in Qt beside Return, sent with the keypad
        // modifier as a real one would be.
        return press(Qt::Key_Enter, Qt::KeypadModifier);
    }
    if (roll < 82) {
        // A click on another cell or field of the view, chosen when the click comes.
        *how = QStringLiteral("click");
        QPointer<QWidget> within(view);
        // One number is drawn now and seeds a generator for the click. How many draws the click
        // needs depends on what it finds on the screen, and this keeps that number from shifting
        // the walk's own stream.
        const quint64 seed = rng();
        return [this, within, seed] {
            if (!within)
                return;
            Rng own(seed);
            if (DVTableEditView* grid = gridOf(within); grid && grid->tableView()) {
                DVTableDataTableView* tv = grid->tableView();
                // Another cell than the one being edited, of a kind a click only selects (a
                // click on a Yes/No cell ticks it, on a Relationship cell opens its records).
                const QList<int> rows = rowsShown(tv);
                const QModelIndex editing = tv->currentIndex();
                static const QStringList quiet = {QStringLiteral("Primary Key"), QStringLiteral("Text"),
                                                  QStringLiteral("Number"), QStringLiteral("Date"),
                                                  QStringLiteral("File Path")};
                // A cell may be of a kind not wanted, out of sight or the one being edited, and
                // then another is drawn. Eight tries bound the search in a grid where few cells
                // fit.
                for (int tries = 0; tries < 8 && !rows.isEmpty(); ++tries) {
                    const int row = rows.at(pick(own, int(rows.size())));
                    const int column = pick(own, grid->columnCount());
                    if (!quiet.contains(grid->columnTypes().value(column)))
                        continue;
                    const QRect cell = cellRect(tv, row, column);
                    // The cell being edited is passed over: a click inside it would not leave the
                    // editor.
                    if (cell.isEmpty() || (row == editing.row() && column == editing.column()))
                        continue;
                    walk_->mouse(tv->viewport(), cell.center(), Click);
                    return;
                }
                return;
            }
            if (DVFormDataController* form = formOf(within); form && form->feview()) {
                // Another field of the form (a click on a check box or a button would change
                // the record by itself); a form of one field is left with Tab.
                QList<QWidget*> fields;
                // Fields that have the focus, themselves or through a child, are left out because
                // a click there would not end the edit.
                for (FEControl* c : form->feview()->controls())
                    if (QWidget* w = c->NSControl(); shown(w) && !w->hasFocus() && !w->isAncestorOf(QApplication::focusWidget())
                                                      && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)))
                        fields << w;
                // A point of the field that no other control covers (the designer may have laid
                // a check box over part of it: a click there ticks the box, as it should).
                const auto uncovered = [](QWidget* field) -> std::optional<QPoint> {
                    QWidget* window = field->window();
                    // Three points are tried: near the upper left corner, the centre and near the
                    // right edge. For a field 100 by 20 these are (4,4), about (49,9) and (95,10).
                    // childAt() gives the topmost child of the window at a point, so a point
                    // counts when that is the field or something inside it.
                    for (const QPoint& p : {QPoint(4, 4), field->rect().center(), QPoint(field->width() - 5, field->height() / 2)}) {
                        QWidget* at = window->childAt(field->mapTo(window, p));
                        if (at && (at == field || field->isAncestorOf(at)))
                            return p;
                    }
                    return std::nullopt;
                };
                // Each field is taken out of the list as it is tried, so the loop ends after one
                // look at each. If none has an open point, Tab leaves the field instead.
                while (!fields.isEmpty()) {
                    QWidget* field = fields.takeAt(pick(own, int(fields.size())));
                    if (const std::optional<QPoint> p = uncovered(field)) {
                        ledger_->note(QStringLiteral("the click went to %1").arg(KTCrashWalk::describe(field)));
                        walk_->mouse(field, *p, Click);
                        return;
                    }
                }
                KTCrashWalk::key(within->window(), Qt::Key_Tab, Qt::NoModifier);
            }
        };
    }
    QPointer<MyDocument> guard(doc);
    if (roll < 90) {
        *how = QStringLiteral("Save");
        // The menu item is looked up when the gesture comes and not when it is chosen, since the
        // edit itself may change whether the item is enabled. The same holds for the tab and Quit
        // gestures below.
        return [this, guard] {
            if (guard)
                if (auto s = menuItem(QStringLiteral("Save"), guard, QStringLiteral("menus")))
                    s->act();
        };
    }
    if (roll < 95) {
        *how = QStringLiteral("the tab closed");
        return [this, guard] {
            if (guard)
                if (auto s = menuItem(QStringLiteral("Close Tab"), guard, QStringLiteral("menus")))
                    s->act();
        };
    }
    if (roll < 98) {
        *how = QStringLiteral("another tab chosen");
        return [this, guard] {
            if (guard)
                if (auto s = menuItem(QStringLiteral("Next Tab"), guard, QStringLiteral("menus")))
                    s->act();
        };
    }
    *how = QStringLiteral("Quit");
    return [this, guard] {
        if (guard)
            if (auto s = menuItem(QStringLiteral("Quit Kelto"), guard, QStringLiteral("menus")))
                s->act();
    };
}

// Plays one edit. The first gesture is made at once and the rest are queued as follow-ups: the
// other clicks, the check of the record reached, the typing, then reading the editor and the
// commit. Another writer may be called in before or after the typing. The order is the point of
// it: each part looks at what the one before it did, and the last needs walk_->typing_ to have
// been typed out before it runs.
void KTCrashWork::runEdit(Rng& rng, const KTCrashLedger::Edit& edit, QList<std::function<void()>> before,
                          std::function<qint64()> recordNow, std::function<QString()> editorText,
                          std::function<void()> commit, const QString& typed)
{
    KTCrashLedger::Edit e = edit;
    // Choosing another tab may leave the typed text waiting in its editor, so that gesture alone
    // does not oblige the edit to end.
    e.mustEnd = e.commit != QLatin1String("another tab chosen");
    // Taken before the first click, while the cells found are those that earlier steps left open.
    // The click of this edit may end them, and the ledger has to be able to tell their writes from
    // this one's.
    e.underWay = editsUnderWay(e.table);
    // The Data window's text for the record and field it shows is kept with the edit, because
    // leaving that window can store it while this edit is going on.
    if (DVDataPanel* panel = DVDataPanel::lazySharedManager(); panel && panel->panel() && panel->panel()->isVisible()
                                                                && panel->table() == e.table && panel->recordId() >= 0
                                                                && panel->textCtrl())
        e.heldText.insert({panel->recordId(), panel->column()}, panel->textCtrl()->toPlainText());
    // The edit is opened in the ledger before any gesture is made, so that whatever the first
    // click sets off already falls within it.
    ledger_->beginEdit(e, walk_->step_);
    // Another writer may come between the first click and the end of the edit.
    std::optional<KTCrashActors::Call> meanwhile;
    QString actor;
    // A fifth of the edits get another writer, if actors are switched on. In the list below,
    // another program stands three times of five, so it comes in three of those five cases and the
    // others in one each.
    if (walk_->options_.actors && pick(rng, 100) < 20) {
        static const QStringList others = {QStringLiteral("another program"), QStringLiteral("another program"),
                                           QStringLiteral("another program"), QStringLiteral("failing reads"),
                                           QStringLiteral("a background script")};
        actor = others.at(pick(rng, int(others.size())));
        // The call is only prepared here; its act runs later from callIn. It may come back empty,
        // and then callIn does nothing.
        meanwhile = actors_->call(actor, edit.doc, rng);
    }
    // Drawn whether or not there is an actor, so this draw does not depend on one having been
    // called.
    const bool early = pick(rng, 2) == 0;  // before the typing, or after it
    const auto callIn = [this, meanwhile, actor] {
        if (!meanwhile)
            return;
        std::fprintf(stderr, "crash finder: meanwhile %s\n", qPrintable(meanwhile->text));
        tally_->noteActor(actor);
        meanwhile->act();
    };
    // The first gesture runs within the step itself. The others wait for follow-ups, so that the
    // events it causes are handled before the next one comes.
    if (!before.isEmpty())
        before.takeFirst()();
    for (const std::function<void()>& gesture : before)
        walk_->followUps_.push_back(gesture);
    // Once the clicks landed: the record they reached is the one the edit is aimed at (the rows
    // may have been read again between the walk's look and the click's coming).
    walk_->followUps_.push_back([this, recordNow, callIn, early] {
        // A negative record abandons the edit: the click missed, or reached another field than the
        // one meant. The check of editing() is needed because the ledger may have let the edit go
        // before this runs.
        if (recordNow && ledger_->editing()) {
            const qint64 id = recordNow();
            if (id < 0)
                ledger_->abandonEdit(QStringLiteral("the click reached no record"));
            else
                ledger_->retarget(id);
        }
        if (early)
            callIn();
    });
    // Two follow-ups share the watch: one makes it, a later one ends it. The shared pointer holds
    // the place for it, and the QPointer inside turns null when the watch has finished or its
    // editor is gone.
    auto watch = std::make_shared<QPointer<FocusWatch>>();
    walk_->followUps_.push_back([this, typed, watch] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            ledger_->abandonEdit(QStringLiteral("no field has the keys"));
            return;
        }
        *watch = new FocusWatch(focus, [this] {
            ledger_->interrupt(QStringLiteral("the editor lost the keys before the gesture that ends its edit reached it"));
        });
        walk_->typingWindow_ = focus->window();
        walk_->typing_ = typed;
    });
    if (!early)
        walk_->followUps_.push_back(callIn);
    walk_->followUps_.push_back([this, editorText, commit, watch] {
        // The edit may have been abandoned or interrupted since the typing began. No commit
        // gesture is made then, as it would act on something that is not this edit.
        if (!ledger_->editing())
            return;
        // What the editor shows is what the person typed (a double click may have kept the
        // old text, a key may have been refused).
        const QString text = editorText();
        // Null means that no editor inside the aimed widget has the keys; an emptied editor gives
        // an empty string and goes on.
        if (text.isNull()) {
            ledger_->abandonEdit(QStringLiteral("the keys did not reach the editor"));
            return;
        }
        ledger_->setTyped(text);
        static const QStringList keys = {QStringLiteral("Return"), QStringLiteral("Enter"), QStringLiteral("Tab"),
                                         QStringLiteral("Escape")};
        // The watch is told before commit() runs: for a key it must be armed when the key arrives,
        // and for a click or a menu item it must be gone before the gesture takes the focus away.
        if (*watch) {
            const KTCrashLedger::Edit* e = ledger_->edit();
            (*watch)->ended(e && keys.contains(e->commit));
        }
        commit();
        ledger_->committed();
        // Escape leaves what was typed into a form's field in it, still typed: the field stores it
        // when it loses the keys (another window comes up), as leaving it does.
        const KTCrashLedger::Edit* e = ledger_->edit();
        if (QWidget* field = QApplication::focusWidget();
            field && e && e->commit == QLatin1String("Escape") && e->surface == QLatin1String("form field")) {
            // The step's number is kept now, because the field may lose the keys many steps later.
            // This watch is never armed, so a loss of the focus is what ends it, if the field is
            // not destroyed first.
            const int step = walk_->step_;
            new FocusWatch(field, [this, step] { ledger_->leftAfterEscape(step); });
        }
    });
}

std::optional<KTCrashWalk::Step> KTCrashWork::gridEdit(Rng& rng, MyDocument* doc, QWidget* view)
{
    // Chooses a visible cell of a plain type, a text for it and a way to end the edit. The look
    // gives the position and the words; the record is found when the step acts, and again as the
    // press arrives.
    DVTableEditView* grid = gridOf(view);
    DVTableDataTableView* tv = grid ? grid->tableView() : nullptr;
    if (!tv || !shown(tv->viewport()))
        return std::nullopt;
    const QStringList names = grid->columnNames();
    const QStringList types = grid->columnTypes();
    const QList<int> rows = rowsShown(tv);
    QList<int> columns;
    // Names and types are parallel lists, so one number serves both. Whether a column can be
    // clicked is judged on the first row shown; the cell in the end chosen is measured again
    // below, as its own row may be cut off at the bottom.
    for (int c = 0; c < names.size() && c < grid->columnCount(); ++c)
        if ((types.value(c) == QLatin1String("Text") || types.value(c) == QLatin1String("Number")
             || types.value(c) == QLatin1String("Date") || types.value(c) == QLatin1String("File Path"))
            && !tv->isColumnHidden(c) && !rows.isEmpty() && !cellRect(tv, rows.first(), c).isEmpty())
            columns << c;
    if (rows.isEmpty() || columns.isEmpty())
        return std::nullopt;
    const int row = rows.at(pick(rng, int(rows.size())));
    const int column = columns.at(pick(rng, int(columns.size())));
    const QRect cell = cellRect(tv, row, column);
    if (cell.isEmpty())
        return std::nullopt;
    const QString type = types.value(column);
    const QString typed = textFor(rng, type);
    // One edit in three starts with a double click.
    const bool twice = pick(rng, 3) == 0;
    QString how;
    // Chosen before the step's words are made, because both the words and the ledger's entry carry
    // the name of the gesture.
    const std::function<void()> commit = commitGesture(rng, doc, view, &how);
    // The record is left at -1 here: rows can move before the step acts, and the closure fills it
    // in.
    KTCrashLedger::Edit edit{doc, grid->tableName(), -1, names.value(column), typed, QStringLiteral("grid cell"), how, true, {}, {}, {}};
    const QString text = QStringLiteral("%1 the %2 cell “%3” of row %4 of the grid of “%5”, type “%6”, then %7")
                             .arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"), type, edit.field)
                             .arg(row)
                             .arg(edit.table, shortened(typed), how);
    QPointer<DVTableEditView> gridGuard(grid);
    QPointer<DVTableDataTableView> tvGuard(tv);
    const quint64 seed = rng();
    return Step{text,
                [this, gridGuard, tvGuard, edit, row, column, cell, twice, typed, commit, seed] {
                    if (!gridGuard || !tvGuard)
                        return;
                    Rng own(seed);
                    // The captured entry is copied because the closure is not mutable, and the
                    // record and the question below have yet to be put in.
                    KTCrashLedger::Edit e = edit;
                    // The record is the one the row shows as the person clicks.
                    e.id = gridGuard->rowidAt(row);
                    if (e.id < 0)
                        return;
                    // Lets the ledger ask later whether the text is still in an open editor and so
                    // not due to be stored yet. Record, field and text all have to agree; an
                    // editor opened since on another cell does not count.
                    e.stillTyped = [tvGuard, field = e.field](qint64 id, const QString& typed) {
                        if (!tvGuard || !tvGuard->isEditingCell() || tvGuard->editingRecord() != id
                            || tvGuard->columnIdentifier(tvGuard->editingColumn()) != field)
                            return false;
                        auto* line = qobject_cast<QLineEdit*>(tvGuard->indexWidget(tvGuard->currentIndex()));
                        return line && line->text() == typed;
                    };
                    QPointer<QWidget> port(tvGuard->viewport());
                    // Made before runEdit() sends the click, or the press would pass unseen.
                    QPointer<PressedRecord> pressed(new PressedRecord(gridGuard, tvGuard));
                    runEdit(own, e, {[this, port, cell, twice] { walk_->mouse(port, cell.center(), twice ? DoubleClick : Click); }},
                            [pressed, tvGuard, cell, column] {
                                // If the viewport was destroyed the object went with it, and the
                                // record counts as not reached. If it is there, it is deleted
                                // after its values are read; deleting a null pointer does nothing.
                                const qint64 id = pressed ? pressed->id : -1;
                                const int pressedColumn = pressed ? pressed->column : column;
                                delete pressed.data();
                                // The columns were laid out again between the look and the click
                                // (a tab just opened sizes them to what they hold): the click
                                // reached another field than the one aimed at.
                                if (pressedColumn != column) {
                                    std::fprintf(stderr, "crash finder: the click reached column %d, not %d\n", pressedColumn,
                                                 column);
                                    return qint64(-1);
                                }
                                // An editor of another cell that the click left open (a list's
                                // token editor) would take the keys: the edit is not the cell's.
                                QWidget* focus = QApplication::focusWidget();
                                // The editor's rectangle is mapped into the viewport, where the
                                // cell's was measured, so the two can be compared. An editor that
                                // doesn't touch the cell belongs to another one.
                                if (tvGuard && focus && tvGuard->viewport()->isAncestorOf(focus)
                                    && !QRect(focus->mapTo(tvGuard->viewport(), QPoint(0, 0)), focus->size()).intersects(cell)) {
                                    std::fprintf(stderr, "crash finder: the click on the cell left the editor of another cell "
                                                         "open, with the keys\n");
                                    return qint64(-1);
                                }
                                return id;
                            },
                            [tvGuard] { return editorTextIn(tvGuard); }, commit, typed);
                },
                KTCrashTally::placeOf(view), QStringLiteral("edit a value")};
}

std::optional<KTCrashWalk::Step> KTCrashWork::dataPanelEdit(Rng& rng, MyDocument* doc, QWidget* view)
{
    // Edits a value through the Data window instead of in the cell: the grid is clicked to point
    // the window at a record and field, and then the text or the list editor is typed into. While
    // the window is closed, the step is the toolbar click that opens it, and a later step can do
    // the edit.
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    if (!panel || !panel->panel() || !panel->panel()->isVisible())
        return toolbarItem(rng, doc, QStringLiteral("Data"), KTCrashTally::placeOf(view));
    DVTableEditView* grid = gridOf(view);
    DVTableDataTableView* tv = grid ? grid->tableView() : nullptr;
    if (!tv || !shown(tv->viewport()))
        return std::nullopt;
    const QStringList names = grid->columnNames();
    const QStringList types = grid->columnTypes();
    const QList<int> rows = rowsShown(tv);
    const bool list = pick(rng, 3) == 0;  // the list editor of a List field
    QList<int> columns;
    // The way of editing fixes the type: List columns for the list editor, Text columns for the
    // text. A grid without a visible column of that type gives no step.
    for (int c = 0; c < names.size() && c < grid->columnCount(); ++c)
        if (types.value(c) == (list ? QLatin1String("List") : QLatin1String("Text")) && !rows.isEmpty()
            && !cellRect(tv, rows.first(), c).isEmpty())
            columns << c;
    if (rows.isEmpty() || columns.isEmpty())
        return std::nullopt;
    const int row = rows.at(pick(rng, int(rows.size())));
    const int column = columns.at(pick(rng, int(columns.size())));
    const QRect cell = cellRect(tv, row, column);
    // List entries are made up with a number from 0 to 99, so repeats are possible; the text
    // editor gets the same texts as a cell.
    const QString typed = list ? QStringLiteral("entry %1").arg(pick(rng, 100)) : textFor(rng, QStringLiteral("Text"));
    // Leaving the panel commits what was typed: a click on the grid, the panel closed, Save.
    const int roll = pick(rng, 100);
    QString how;
    std::function<void()> commit;
    QPointer<QWidget> panelWindow(panel->panel());
    QPointer<DVTableDataTableView> tvGuard(tv);
    // A new list entry is ended with Return. For the text the roll gives half to a click on the
    // grid, 35 in a hundred to closing the window and 15 to choosing another tab.
    if (list) {
        how = QStringLiteral("Return");
        commit = [panelWindow] {
            if (panelWindow)
                KTCrashWalk::key(panelWindow, Qt::Key_Return, Qt::NoModifier);
        };
    } else if (roll < 50) {
        how = QStringLiteral("a click on the grid");
        const quint64 seed = rng();
        commit = [this, tvGuard, seed] {
            if (!tvGuard)
                return;
            // The rows are read at the time of the click, with a generator of its own for the
            // choice, as the grid may have scrolled or changed while the text was typed.
            Rng own(seed);
            const QList<int> shownRows = rowsShown(tvGuard);
            if (shownRows.isEmpty())
                return;
            const int row = shownRows.at(pick(own, int(shownRows.size())));
            // The click goes to the first column of a random row. It may well be the row being
            // edited: leaving the Data window is what matters here.
            const QRect other = cellRect(tvGuard, row, 0);
            // What the Data window was as the person left it, for the finding's words.
            if (DVDataPanel* p = DVDataPanel::lazySharedManager())
                ledger_->note(QStringLiteral("as the grid was clicked the Data window was %1, its writes %2, pointed at "
                                             "record %3's “%4”")
                                  .arg(p->panel() && p->panel()->isActiveWindow() ? QStringLiteral("the active window")
                                                                                   : QStringLiteral("not the active window"),
                                       p->writesSuspended() ? QStringLiteral("suspended") : QStringLiteral("allowed"))
                                  .arg(p->recordId())
                                  .arg(p->column()));
            if (!other.isEmpty())
                walk_->mouse(tvGuard->viewport(), other.center(), Click);
        };
    } else if (roll < 85) {
        how = QStringLiteral("the Data window closed");
        commit = [panelWindow] {
            if (panelWindow)
                panelWindow->close();
        };
    } else {
        // The Data window's text takes Return and Tab as its own characters: the person leaves
        // it for another tab (which may keep the text for later).
        how = QStringLiteral("another tab chosen");
        QPointer<MyDocument> guard(doc);
        commit = [this, guard] {
            if (guard)
                if (auto s = menuItem(QStringLiteral("Next Tab"), guard, QStringLiteral("menus")))
                    s->act();
        };
    }
    KTCrashLedger::Edit edit{doc, grid->tableName(), -1, names.value(column), typed,
                             list ? QStringLiteral("list editor") : QStringLiteral("Data panel"), how, true, {}, {}, {}};
    const QString text = QStringLiteral("click the cell “%1” of row %2 of the grid of “%3”, type “%4” into the Data window's %5, then %6")
                             .arg(edit.field)
                             .arg(row)
                             .arg(edit.table, shortened(typed), list ? QStringLiteral("list after its +") : QStringLiteral("text"), how);
    QPointer<DVTableEditView> gridGuard(grid);
    const quint64 seed = rng();
    return Step{text,
                [this, gridGuard, tvGuard, panelWindow, edit, row, cell, list, typed, commit, seed] {
                    if (!gridGuard || !tvGuard || !panelWindow)
                        return;
                    Rng own(seed);
                    KTCrashLedger::Edit e = edit;
                    e.id = gridGuard->rowidAt(row);
                    if (e.id < 0)
                        return;
                    // The text counts as still typed while the Data window is open on the same
                    // record and shows exactly that text.
                    e.stillTyped = [panelWindow](qint64 id, const QString& typed) {
                        DVDataPanel* p = DVDataPanel::lazySharedManager();
                        return panelWindow && panelWindow->isVisible() && p && p->recordId() == id && p->textCtrl()
                               && p->textCtrl()->toPlainText() == typed;
                    };
                    QPointer<QWidget> port(tvGuard->viewport());
                    // The gestures that come before the typing, in order: the cell, then the + for
                    // a list, or for the text a click into it and Ctrl+A, so that the typing
                    // replaces the old text instead of adding to it.
                    QList<std::function<void()>> before;
                    before << [this, port, cell] { walk_->mouse(port, cell.center(), Click); };
                    if (list) {
                        // The + of the list editor opens a new entry for what is typed next.
                        before << [this] {
                            DVDataPanel* p = DVDataPanel::lazySharedManager();
                            QAbstractButton* plus = p && p->listCtrl() ? p->listCtrl()->addButton() : nullptr;
                            if (plus && shown(plus))
                                walk_->mouse(plus, plus->rect().center(), Click);
                        };
                    } else {
                        before << [this] {
                            DVDataPanel* p = DVDataPanel::lazySharedManager();
                            if (p && p->textCtrl() && shown(p->textCtrl()))
                                walk_->mouse(p->textCtrl()->viewport(), QPoint(6, 6), Click);
                        };
                        before << [panelWindow] {
                            if (panelWindow)
                                KTCrashWalk::key(panelWindow, Qt::Key_A, Qt::ControlModifier);
                        };
                    }
                    // The record is the one the Data window shows as the typing begins.
                    const QString field = e.field;
                    // The record is asked of the Data window and not of the grid's row, since the
                    // window is what will write. If it is pointed at another field, -1 makes
                    // runEdit() abandon the edit.
                    runEdit(own, e, before,
                            [field] {
                                DVDataPanel* p = DVDataPanel::lazySharedManager();
                                // The columns were laid out again between the look and the click:
                                // the Data window shows another field than the one aimed at.
                                if (p && p->column() != field) {
                                    std::fprintf(stderr, "crash finder: the click reached the field “%s”, not “%s”\n",
                                                 qPrintable(p->column()), qPrintable(field));
                                    return qint64(-1);
                                }
                                return p ? p->recordId() : qint64(-1);
                            },
                            [panelWindow] { return editorTextIn(panelWindow); }, commit, typed);
                },
                QStringLiteral("Data panel"), QStringLiteral("edit a value")};
}

// Shares the rolls of a grid: 45 for editing a cell, 13 for the Data window, 7 for sorting, 7 for
// the filter bar, 2 each for adding and deleting a record. The 24 left give nothing, and step()
// makes a general gesture of them.
std::optional<KTCrashWalk::Step> KTCrashWork::inGrid(Rng& rng, MyDocument* doc, QWidget* view)
{
    DVTableEditView* grid = gridOf(view);
    if (!grid || !grid->tableView())
        return std::nullopt;
    const QString place = KTCrashTally::placeOf(view);
    const int roll = pick(rng, 100);
    if (roll < 45)
        return gridEdit(rng, doc, view);
    if (roll < 58)
        return dataPanelEdit(rng, doc, view);
    if (roll < 65) {
        // A click on a column's heading sorts by it.
        QHeaderView* header = grid->tableView()->horizontalHeader();
        if (!shown(header) || header->count() == 0)
            return std::nullopt;
        const int section = pick(rng, header->count());
        // Positions are in the header's viewport, so a column scrolled away to the left has a
        // negative one. A column that starts at 120 and is 80 wide is clicked at 160; a middle
        // outside the header gives no step.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        if (x < 0 || x >= header->width())
            return std::nullopt;
        QPointer<QWidget> guard(header->viewport());
        return Step{QStringLiteral("click the heading of column %1 of the grid of “%2”").arg(section).arg(grid->tableName()),
                    [this, guard, x] {
                        if (guard)
                            walk_->mouse(guard, QPoint(x, guard->height() / 2), Click);
                    },
                    place, QStringLiteral("sort")};
    }
    if (roll < 72) {
        // The filter bar: opened from the toolbar, then a condition's value typed, another
        // condition added, or the query saved under a name.
        QWidget* bar = grid->queryView();
        if (!bar || !shown(bar))
            return toolbarItem(rng, doc, QStringLiteral("Query"), place);
        // The name of a query being saved.
        for (QLineEdit* name : bar->findChildren<QLineEdit*>(QStringLiteral("askForNameField")))
            if (shown(name)) {
                QPointer<QLineEdit> field(name);
                // The line break at the end is typed as Return and confirms the name; the step's
                // words leave it out.
                const QString typed = QStringLiteral("Query %1\n").arg(pick(rng, 1000));
                return Step{QStringLiteral("name the query “%1”").arg(typed.trimmed()),
                            [this, field, typed] {
                                if (!field)
                                    return;
                                walk_->mouse(field.data(), QPoint(4, 4), Click);
                                walk_->typingWindow_ = field->window();
                                walk_->typing_ = typed;
                            },
                            place, QStringLiteral("filter")};
            }
        // The parts of the filter bar are told apart by their object names, and those not on the
        // screen are skipped.
        QList<QWidget*> operands, adds, saves;
        for (QWidget* w : bar->findChildren<QWidget*>())
            if (shown(w)) {
                if (w->objectName() == QLatin1String("operand") && qobject_cast<QLineEdit*>(w))
                    operands << w;
                else if (w->objectName() == QLatin1String("addConditionButton"))
                    adds << w;
                else if (w->objectName() == QLatin1String("saveButton"))
                    saves << w;
            }
        // Of four values, 0 and 1 type into a condition, 2 adds a condition and 3 saves. Without a
        // condition to type into, 0 and 1 click the save button. Where no save button shows,
        // adding takes its place.
        const int which = pick(rng, 4);
        if (which < 2 && !operands.isEmpty()) {
            QPointer<QWidget> operand(operands.at(pick(rng, int(operands.size()))));
            static const QStringList values = {QStringLiteral("a"), QStringLiteral("12"), QStringLiteral("Ada"),
                                               QStringLiteral("2026-01-01"), QStringLiteral("%"), QStringLiteral("'"),
                                               QStringLiteral("Order 1"), QString()};
            const QString value = values.at(pick(rng, int(values.size())));
            return Step{QStringLiteral("type “%1” as the value of a condition of the filter bar, then Return").arg(value),
                        [this, operand, value] {
                            if (!operand)
                                return;
                            // The click gives the field the keys, Ctrl+A selects what is in it,
                            // and the typing then replaces it. The empty value types nothing but
                            // the Return.
                            walk_->mouse(operand, QPoint(4, 4), Click);
                            KTCrashWalk::key(operand->window(), Qt::Key_A, Qt::ControlModifier);
                            walk_->typingWindow_ = operand->window();
                            walk_->typing_ = value + QLatin1Char('\n');
                        },
                        place, QStringLiteral("filter")};
        }
        const QList<QWidget*>& buttons = which == 2 || saves.isEmpty() ? adds : saves;
        if (buttons.isEmpty())
            return std::nullopt;
        QPointer<QWidget> button(buttons.first());
        return Step{QStringLiteral("click the filter bar's %1").arg(button->objectName()),
                    [this, button] {
                        if (button)
                            walk_->mouse(button, button->rect().center(), Click);
                    },
                    place, QStringLiteral("filter")};
    }
    if (roll < 74)
        return toolbarItem(rng, doc, QStringLiteral("Add Record"), place);
    if (roll < 76)
        return toolbarItem(rng, doc, QStringLiteral("Delete Record"), place);
    return std::nullopt;
}

std::optional<KTCrashWalk::Step> KTCrashWork::inForm(Rng& rng, MyDocument* doc, QWidget* view)
{
    DVFormDataController* form = formOf(view);
    FEView* fe = form ? form->feview() : nullptr;
    if (!fe)
        return std::nullopt;
    const QString place = KTCrashTally::placeOf(view);
    // Of a hundred rolls 55 edit a field, 13 click a relationship, 12 use the record bar and 4 add
    // a record; the last 16 give nothing and become a general gesture. Without a database the
    // first two are passed over, and their rolls go on to the branches below.
    const int roll = pick(rng, 100);
    KTDatabase* db = doc->database();
    const QString table = form->contentTable();
    if (roll < 55 && db) {
        // A field of the form over a Text, Number or Date field of the record shown.
        QList<QPair<QWidget*, QString>> fields;
        // Fields qualify by two things: the type of the table's field they show and the widget
        // they use. A control over no field of the table does not have one of the three types and
        // drops out.
        for (FEControl* c : fe->controls()) {
            QWidget* w = c->NSControl();
            const QString field = c->info().valuePath();
            const QString type = db->typeForTable(table, field);
            if (shown(w) && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
                && (type == QLatin1String("Text") || type == QLatin1String("Number") || type == QLatin1String("Date")))
                fields.append({w, field});
        }
        if (fields.isEmpty())
            return std::nullopt;
        const auto& [widget, field] = fields.at(pick(rng, int(fields.size())));
        const QString type = db->typeForTable(table, field);
        const QString typed = textFor(rng, type);
        QString how;
        const std::function<void()> commit = commitGesture(rng, doc, view, &how);
        KTCrashLedger::Edit edit{doc, table, -1, field, typed, QStringLiteral("form field"), how, true, {}, {}, {}};
        QPointer<DVFormDataController> formGuard(form);
        QPointer<QWidget> target(widget);
        const QString text = QStringLiteral("click the form's %1 field “%2”, select its text, type “%3”, then %4")
                                 .arg(type, field, shortened(typed), how);
        const quint64 seed = rng();
        return Step{text,
                    [this, formGuard, target, edit, typed, commit, seed] {
                        if (!formGuard || !target)
                            return;
                        Rng own(seed);
                        KTCrashLedger::Edit e = edit;
                        bool ok = false;
                        // The form's record is read as the step acts. If it isn't a number of 0 or
                        // more there is no stored record to follow, and the step does nothing.
                        e.id = formGuard->shownRecord().toLongLong(&ok);
                        if (!ok || e.id < 0)
                            return;
                        e.stillTyped = [target](qint64, const QString& typed) {
                            return target && target->isVisible() && editorTextIn(target) == typed;
                        };
                        QPointer<QWidget> window(target->window());
                        // A plain text edit takes its clicks in its viewport, a line edit takes
                        // them itself.
                        QPointer<QWidget> point = qobject_cast<QPlainTextEdit*>(target) ? qobject_cast<QPlainTextEdit*>(target)->viewport() : target.data();
                        runEdit(own, e,
                                {[this, point] { walk_->mouse(point, QPoint(4, 4), Click); },
                                 [window] {
                                     if (window)
                                         KTCrashWalk::key(window, Qt::Key_A, Qt::ControlModifier);
                                 }},
                                [formGuard] {
                                    bool shownOk = false;
                                    const qint64 id = formGuard ? formGuard->shownRecord().toLongLong(&shownOk) : -1;
                                    return shownOk ? id : qint64(-1);
                                },
                                [target] { return editorTextIn(target); }, commit, typed);
                    },
                    place, QStringLiteral("edit a value")};
    }
    if (roll < 68 && db) {
        // A relationship's Edit: its records in an inner tab.
        QList<QWidget*> edits;
        for (FEControl* c : fe->controls())
            if (shown(c->NSControl()) && qobject_cast<QAbstractButton*>(c->NSControl())
                && db->typeForTable(table, c->info().valuePath()) == QLatin1String("Relationship"))
                edits << c->NSControl();
        if (edits.isEmpty())
            return std::nullopt;
        QPointer<QWidget> guard(edits.at(pick(rng, int(edits.size()))));
        return Step{QStringLiteral("click the form's relationship Edit of “%1”").arg(table),
                    [this, guard] {
                        if (guard)
                            walk_->mouse(guard, guard->rect().center(), Click);
                    },
                    place, QStringLiteral("click")};
    }
    // When the bar has no item to act on, the roll goes on and, being below 84, becomes Add
    // Record.
    if (roll < 80 && form->recordBar()) {
        if (auto s = walk_->itemStep(rng, {form->recordBar()}))
            return s;
    }
    if (roll < 84)
        return toolbarItem(rng, doc, QStringLiteral("Add Record"), place);
    return std::nullopt;
}

std::optional<KTCrashWalk::Step> KTCrashWork::inDiagram(Rng& rng, MyDocument* doc, QWidget* view)
{
    Q_UNUSED(doc);
    auto* diagram = qobject_cast<DVRelationshipsView*>(view);
    if (!diagram)
        return std::nullopt;
    const int roll = pick(rng, 100);
    QPointer<QWidget> guard(diagram);
    // A reference into the diagram, good for the time of choosing. The closures below carry points
    // that were worked out from it, and not the boxes, which may change before they run.
    const auto& boxes = diagram->boxesRef();
    if (roll < 40 && boxes.size() >= 2) {
        // A line drawn from a relationship field of one box to another box.
        const auto& from = boxes.at(pick(rng, int(boxes.size())));
        const auto& to = boxes.at(pick(rng, int(boxes.size())));
        if (!from || !to || from->fieldNames().isEmpty())
            return std::nullopt;
        const int row = pick(rng, int(from->fieldNames().size()));
        const QPoint start = from->fieldRect(row).center().toPoint();
        // The line ends on the body of the box when it has no fields, and otherwise one time in
        // three; else it ends on one of its fields.
        const QPoint end = to->fieldNames().isEmpty() || pick(rng, 3) == 0
            ? to->bodyRect().center().toPoint()
            : to->fieldRect(pick(rng, int(to->fieldNames().size()))).center().toPoint();
        return Step{QStringLiteral("draw a line in the diagram from “%1.%2” to “%3”")
                        .arg(from->tableName(), from->fieldNames().at(row), to->tableName()),
                    [this, guard, start, end] { walk_->drag(guard, start, end); }, QStringLiteral("diagram"),
                    QStringLiteral("drag")};
    }
    if (roll < 60 && !diagram->linesRef().isEmpty()) {
        const auto& line = diagram->linesRef().at(pick(rng, int(diagram->linesRef().size())));
        const DVRelationshipsView::LinePath path = diagram->pathForLine(*line);
        if (!path.drawable)
            return std::nullopt;
        // The click goes to the middle of the stretch between the path's second and third points:
        // for (100,40) and (100,120) that is (100,80). A path that isn't drawable has been turned
        // away above.
        const QPoint at = ((path.points[1] + path.points[2]) / 2).toPoint();
        return Step{QStringLiteral("click a line of the diagram"), [this, guard, at] { walk_->mouse(guard, at, Click); },
                    QStringLiteral("diagram"), QStringLiteral("click")};
    }
    if (roll < 70 && !boxes.isEmpty()) {
        const auto& box = boxes.at(pick(rng, int(boxes.size())));
        const QPoint start = box->headerRect().center().toPoint();
        // The box moves by -100 to 99 across and -80 to 79 down. The end isn't held inside the
        // diagram, so a box near the edge can be dragged beyond it.
        const QPoint end = start + QPoint(pick(rng, 200) - 100, pick(rng, 160) - 80);
        return Step{QStringLiteral("drag the box “%1” of the diagram").arg(box->tableName()),
                    [this, guard, start, end] { walk_->drag(guard, start, end); }, QStringLiteral("diagram"),
                    QStringLiteral("drag")};
    }
    return std::nullopt;
}

// Of a hundred rolls 45 type into a text, 20 click Preview and 7 paste; the other 28 give nothing
// and become a general gesture. The words typed mix placeholders with plain text, a line break and
// a placeholder left open.
std::optional<KTCrashWalk::Step> KTCrashWork::inReport(Rng& rng, MyDocument* doc, QWidget* view)
{
    const QString place = QStringLiteral("report");
    const int roll = pick(rng, 100);
    if (roll < 45) {
        const QList<QTextEdit*> texts = editableTexts<QTextEdit>(view);
        if (texts.isEmpty())
            return std::nullopt;
        static const QStringList words = {QStringLiteral("Dear $MY(Name)$, "), QStringLiteral("@@Orders.:asTable@@"),
                                          QStringLiteral("Total: @@Orders.Quantity.:sum@@ "), QStringLiteral("Hello "),
                                          QStringLiteral("line\nbreak"), QStringLiteral("@@Contacts.Name@@"),
                                          QStringLiteral("<b>not bold</b>"), QStringLiteral("@@broken")};
        QPointer<QTextEdit> guard(texts.at(pick(rng, int(texts.size()))));
        const QString typed = words.at(pick(rng, int(words.size())));
        // The point is chosen from the viewport's size now. It falls on any place of the text, so
        // the typing can land in the middle of what is there.
        const QPoint at(pick(rng, std::max(1, guard->viewport()->width())), pick(rng, std::max(1, guard->viewport()->height())));
        return Step{QStringLiteral("click into the report at (%1,%2) and type “%3”").arg(at.x()).arg(at.y()).arg(shortened(typed)),
                    [this, guard, at, typed] {
                        if (!guard)
                            return;
                        walk_->mouse(guard->viewport(), at, Click);
                        // The guard is looked at a second time because handling the click can
                        // destroy the editor.
                        if (guard) {
                            walk_->typingWindow_ = guard->window();
                            walk_->typing_ = typed;
                        }
                    },
                    place, QStringLiteral("type")};
    }
    if (roll < 65)
        return toolbarItem(rng, doc, QStringLiteral("Preview"), place);
    if (roll < 72) {
        // Formatted text pasted where the report's text has the keys.
        QPointer<QWidget> window(view->window());
        // From 1 to 400 paragraphs, so that both small and large pastes come up. Each holds a
        // placeholder with formatting around it.
        const int n = 1 + pick(rng, 400);
        return Step{QStringLiteral("paste %1 formatted paragraphs into the report").arg(n),
                    [window, n] {
                        if (!window)
                            return;
                        // Not deleted here: QClipboard::setMimeData() takes ownership. Plain text
                        // is set beside the HTML for an editor that does not take formatted text.
                        // The paste goes to whatever in the window has the keys.
                        auto* data = new QMimeData;
                        QString html;
                        for (int i = 0; i < n; ++i)
                            html += QStringLiteral("<p><b>Pasted %1</b> <i>@@Orders.Item@@</i></p>").arg(i);
                        data->setHtml(html);
                        data->setText(QStringLiteral("Pasted"));
                        QGuiApplication::clipboard()->setMimeData(data);
                        KTCrashWalk::key(window, Qt::Key_V, Qt::ControlModifier);
                    },
                    place, QStringLiteral("paste")};
    }
    return std::nullopt;
}

// Of a hundred rolls 45 type code, 30 click Run and 5 open the console; the other 20 give nothing.
// Typing and running are separate steps, so a script may be run half changed or after several
// pieces were typed into it. The pieces include an endless loop, a thrown error and text that does
// not parse.
std::optional<KTCrashWalk::Step> KTCrashWork::inScript(Rng& rng, MyDocument* doc, QWidget* view)
{
    const QString place = QStringLiteral("script");
    const int roll = pick(rng, 100);
    if (roll < 45) {
        const QList<QPlainTextEdit*> editors = editableTexts<QPlainTextEdit>(view);
        if (editors.isEmpty())
            return std::nullopt;
        // What the person's scripts write is marked as the background scripts' is.
        static const QStringList code = {
            QStringLiteral("Data.addRow('Orders');\n"),
            QStringLiteral("Data.setValue('Orders', 'Item', 2, 'script typed');\n"),
            QStringLiteral("while (true) {}\n"),
            QStringLiteral("Kelto.beep();\n"),
            QStringLiteral("throw new Error('typed');\n"),
            QStringLiteral("var n = Data.rowCount('Orders');\n"),
            QStringLiteral("for (var i = 0; i < 100000; i++) {}\n"),
            QStringLiteral("Data.value('Orders', 'Item', 1);\n"),
            QStringLiteral("}}}((("),
            QStringLiteral("window.KeltoController.knSendEmailMessage_({to: 'a@example.org', subject: 'Hi', body: 'x'});\n"),
        };
        QPointer<QPlainTextEdit> guard(editors.at(pick(rng, int(editors.size()))));
        const QString typed = code.at(pick(rng, int(code.size())));
        // One time in three the new code replaces the whole script; otherwise it is added where
        // the click falls.
        const bool replace = pick(rng, 3) == 0;
        return Step{QStringLiteral("%1 the script and type “%2”").arg(replace ? QStringLiteral("select all of") : QStringLiteral("click into"), shortened(typed)),
                    [this, guard, typed, replace] {
                        if (!guard)
                            return;
                        // The click goes 4 pixels above the lower edge, which puts the cursor in
                        // the lowest part of the script that shows, or at its end if the script
                        // stops above that.
                        walk_->mouse(guard->viewport(), QPoint(guard->viewport()->width() / 2, guard->viewport()->height() - 4), Click);
                        if (!guard)
                            return;
                        if (replace)
                            KTCrashWalk::key(guard->window(), Qt::Key_A, Qt::ControlModifier);
                        walk_->typingWindow_ = guard->window();
                        walk_->typing_ = typed;
                    },
                    place, QStringLiteral("type")};
    }
    if (roll < 75)
        return toolbarItem(rng, doc, QStringLiteral("Run"), place);
    if (roll < 80)
        return menuItem(QStringLiteral("Script Console"), doc, place);
    return std::nullopt;
}
