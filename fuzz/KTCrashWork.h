#pragma once
// The crash finder's steps where people work: inside the objects of a document. A step opens a
// table, query, form, report, script, the table designer or the relationship diagram from the
// source list or the Overview, or works in the view in front: types into the grid's cells (short,
// hostile and valid texts for each kind of field), the Data panel and its list editor, a form's
// fields, follows a relationship's Edit, sorts and filters, types into a report and previews it,
// types a script and runs and stops it, edits the designer's fields and options, draws the
// diagram's lines; and now and then saves, reverts, or quits to start again on the same package.
// An edit of a record's value is checked by the ledger (KTCrashLedger).

#include "fuzz/KTCrashLedger.h"
#include "fuzz/KTCrashWalk.h"

#include <QPointer>
#include <optional>
#include <random>

class KTCrashActors;
class KTCrashTally;
class MyDocument;
class QWidget;

class KTCrashWork {
public:
    KTCrashWork(KTCrashWalk* walk, KTCrashLedger* ledger, KTCrashTally* tally, KTCrashActors* actors);

    // A step in the document window in front (none when the walk should do something else).
    std::optional<KTCrashWalk::Step> step(std::mt19937_64& rng, MyDocument* doc, const QList<QWidget*>& windows);
    // The package the walk should open again rather than a new copy ("" for a new copy): the
    // program quit after its document was saved.
    QString packageToReopen(std::mt19937_64& rng) const;

private:
    using Step = KTCrashWalk::Step;
    using Rng = std::mt19937_64;

    std::optional<Step> openObject(Rng& rng, MyDocument* doc);
    std::optional<Step> inGrid(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> gridEdit(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> dataPanelEdit(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> inForm(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> inDiagram(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> inReport(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> inScript(Rng& rng, MyDocument* doc, QWidget* view);
    std::optional<Step> documentStep(Rng& rng, MyDocument* doc);
    // A step of the walk's own kinds (clicks, keys, typing, drags) among the view's widgets and
    // the window's toolbar.
    std::optional<Step> withinView(Rng& rng, QWidget* view, const QString& place);
    std::optional<Step> toolbarItem(Rng& rng, MyDocument* doc, const QString& identifier, const QString& place);
    std::optional<Step> menuItem(const QString& title, MyDocument* doc, const QString& place);

    // The gesture that ends an edit; the text it is named by goes into `how`.
    std::function<void()> commitGesture(Rng& rng, MyDocument* doc, QWidget* view, QString* how);
    // Sets up an edit: the ledger reads the table, then the gestures before the typing (the first
    // now, each other at a turn of its own); once they landed, recordNow tells the record they
    // reached (the edit's target from then on); then the typing, then the text in the editor is
    // taken as what was typed and the commit gesture follows. An actor may act in between.
    void runEdit(Rng& rng, const KTCrashLedger::Edit& edit, QList<std::function<void()>> before,
                 std::function<qint64()> recordNow, std::function<QString()> editorText, std::function<void()> commit,
                 const QString& typed);
    static QString textFor(Rng& rng, const QString& type);

    KTCrashWalk* walk_;
    KTCrashLedger* ledger_;
    KTCrashTally* tally_;
    KTCrashActors* actors_;
};
