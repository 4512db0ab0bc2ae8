/*
 * Names the place in the program where a step of the walk lands and keeps the tallies of those
 * steps. A widget is traced outwards: first to the tab view around it, then to the bars of its
 * window, and last to the window itself. The resulting name is the key under which count() books a
 * step. Apart from the steps, noteShownViews() collects the kinds of tab on show, and missing()
 * compares these by exact text with what require() was given. A query's view has to be marked
 * before it is named, since its tab type alone doesn't tell it from a table or a form.
 */
#include "fuzz/KTCrashTally.h"

#include "app/KTDocumentController.h"
#include "document/MyDocument.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolBar>
#include <algorithm>

namespace {

// Shared by markQueryView() and kindOfView(). The QPointers turn null when a view is destroyed, so
// a later widget at the same address isn't taken for a query.
QList<QPointer<QWidget>>& queryViews()
{
    static QList<QPointer<QWidget>> views;
    return views;
}

// The view of the tab a widget is in: its outermost identified view.
QWidget* tabViewOf(QWidget* widget)
{
    QWidget* found = nullptr;
    // The search goes on after a match, so an outer view replaces one nested in it. The window
    // itself is still tested, but its parent isn't: a dialog opened over a tab doesn't count as
    // that tab.
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (qobject_cast<DVIdentifiedView*>(w) && !DVNSIdentifiedView::identifier(w).isEmpty())
            found = w;
    return found;
}

QString windowPlace(QWidget* window)
{
    if (!window)
        return QStringLiteral("nowhere");
    // Has to come before the test for QDialog below, which a QFileDialog would pass too.
    if (qobject_cast<QFileDialog*>(window))
        return QStringLiteral("file panels");
    if (qobject_cast<QMenu*>(window))
        return QStringLiteral("menus");
    const QString name = window->objectName();
    if (name == QLatin1String("DVDataPanel"))
        return QStringLiteral("Data panel");
    if (name == QLatin1String("Inspector"))
        return QStringLiteral("Inspector");
    if (name == QLatin1String("GlobalScriptConsole"))
        return QStringLiteral("script console");
    if (qobject_cast<QMessageBox*>(window) || qobject_cast<QDialog*>(window))
        return QStringLiteral("dialogs");
    if (qobject_cast<DVDocumentWindow*>(window))
        return QStringLiteral("document window");
    const QString cls = QString::fromLatin1(window->metaObject()->className());
    if (cls.contains(QLatin1String("Welcome")))
        return QStringLiteral("welcome window");
    if (cls.contains(QLatin1String("Preferences")))
        return QStringLiteral("preferences");
    return QStringLiteral("other windows");
}

}  // namespace

// Each name must be spelled as kindOfView() answers it: a required kind with any other spelling
// would stay in missing() however long the walk goes on.
const QStringList& KTCrashTally::objectKinds()
{
    static const QStringList kinds = {QStringLiteral("table"),  QStringLiteral("query"),  QStringLiteral("form"),
                                      QStringLiteral("report"), QStringLiteral("script"), QStringLiteral("table designer"),
                                      QStringLiteral("diagram")};
    return kinds;
}

void KTCrashTally::markQueryView(QWidget* view)
{
    QList<QPointer<QWidget>>& views = queryViews();
    views.removeAll(nullptr);
    if (view && !views.contains(view))
        views << view;
}

QString KTCrashTally::kindOfView(QWidget* view)
{
    if (!view)
        return QString();
    const QString type = DVNSIdentifiedView::identifier(view);
    // Tables and queries can share this tab type, as forms and queries share the next; only the
    // mark tells them apart. An unmarked query is booked as a table or a form.
    if (type == DVTabType::TableEdit)
        return queryViews().contains(view) ? QStringLiteral("query") : QStringLiteral("table");
    if (type == DVTabType::FormData)
        return queryViews().contains(view) ? QStringLiteral("query") : QStringLiteral("form");
    static const QList<QPair<QString, QString>> kinds = {
        {DVTabType::Overview, QStringLiteral("overview")},
        {DVTabType::TableDesign, QStringLiteral("table designer")},
        {DVTabType::FormDesign, QStringLiteral("form designer")},
        {DVTabType::Report, QStringLiteral("report")},
        {DVTabType::ScriptEditor, QStringLiteral("script")},
        {DVTabType::SQL, QStringLiteral("SQL editor")},
        {DVTabType::Relationship, QStringLiteral("diagram")},
        {DVTabType::Find, QStringLiteral("find")},
        {DVTabType::UsersGroups, QStringLiteral("users")},
        {DVTabType::BrowserView, QStringLiteral("help")},
        {DVTabType::Help, QStringLiteral("help")},
        {DVTabType::SnakeGame, QStringLiteral("game")},
        {DVTabType::Chooser, QStringLiteral("chooser")},
    };
    for (const auto& [tab, kind] : kinds)
        if (type == tab)
            return kind;
    // An empty answer means the view has no identifier, and noteShownViews() skips it; a type not
    // listed above still counts, as "other tabs".
    return type.isEmpty() ? QString() : QStringLiteral("other tabs");
}

QString KTCrashTally::placeOf(QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nowhere");
    // The tab goes first, so a toolbar inside a tab's view is booked under that tab and not as
    // "toolbar".
    if (QWidget* view = tabViewOf(widget))
        return kindOfView(view);
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<KTNewSourceList*>(w))
            return QStringLiteral("source list");
        if (qobject_cast<TBView*>(w))
            return QStringLiteral("tab bar");
        if (qobject_cast<QToolBar*>(w))
            return QStringLiteral("toolbar");
    }
    return windowPlace(widget->window());
}

void KTCrashTally::count(const QString& place, const QString& action)
{
    ++steps_;
    // A name not met before starts at 0 in the map, so its first step makes it 1.
    ++places_[place.isEmpty() ? QStringLiteral("nowhere") : place];
    ++actions_[action];
}

// Only the selected tab of each visible document window counts, whether or not a step landed in
// it. A tab shown and left between two calls isn't noticed.
void KTCrashTally::noteShownViews()
{
    for (KTDocumentBase* doc : KTDocumentController::sharedDocumentController()->documents()) {
        auto* my = qobject_cast<MyDocument*>(doc);
        if (!my || !my->window() || !my->window()->isVisible() || !my->tabView())
            continue;
        if (KTTabViewItem* item = my->tabView()->selectedTabViewItem()) {
            const QString kind = kindOfView(item->view());
            if (!kind.isEmpty())
                entered_.insert(kind);
        }
    }
}

void KTCrashTally::require(const QStringList& kinds, const QStringList& actors)
{
    requiredKinds_ = kinds;
    requiredActors_ = actors;
}

QStringList KTCrashTally::missing() const
{
    QStringList missing;
    for (const QString& kind : requiredKinds_)
        if (!entered_.contains(kind))
            missing << QStringLiteral("the walk entered no %1").arg(kind);
    for (const QString& actor : requiredActors_)
        if (!actors_.contains(actor))
            missing << QStringLiteral("the walk called in no %1").arg(actor);
    return missing;
}

QString KTCrashTally::summary() const
{
    const auto lines = [this](const QMap<QString, int>& counts) {
        QList<QPair<int, QString>> sorted;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            sorted.append({it.value(), it.key()});
        // Largest count first; equal counts go by name, so their order is settled.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        QString text;
        // The share is of all steps: 30 of 120 gives "30 table (25.0 %)", the count set right in
        // six places.
        for (const auto& [n, name] : sorted)
            text += QStringLiteral("  %1 %2 (%3 %)\n").arg(n, 6).arg(name).arg(steps_ ? 100.0 * n / steps_ : 0.0, 0, 'f', 1);
        return text;
    };
    // A set has no fixed order, so the names are sorted to make summaries of two walks comparable.
    QStringList entered(entered_.begin(), entered_.end());
    QStringList actors(actors_.begin(), actors_.end());
    entered.sort();
    actors.sort();
    return QStringLiteral("Steps by place:\n") + lines(places_) + QStringLiteral("Steps by action:\n") + lines(actions_)
        + QStringLiteral("Views entered: ") + entered.join(QStringLiteral(", ")) + QStringLiteral("\nActors called in: ")
        + (actors.isEmpty() ? QStringLiteral("none") : actors.join(QStringLiteral(", "))) + QLatin1Char('\n');
}
