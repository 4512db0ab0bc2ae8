#pragma once
// The crash finder's count of where its steps went: each step is counted by the place it acts
// in (the kind of view of a document's tab, "table", "form", "report" ..., or a place outside the
// tabs: "source list", "menus", "file panels", "help" ...) and by what it does ("type", "click",
// "open an object", "another program writes" ...). The kinds of views the walk entered (a tab of
// that kind selected in a document window) and the actors it called in are kept too: a walk can
// be asked to have entered some kinds and called some actors, and fails when it did not.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

class KTCrashTally {
public:
    // The kinds of views of the document's objects, as the walk names them.
    static const QStringList& objectKinds();

    // The place a widget belongs to: the kind of the tab view it is in, else the kind of its
    // window or the part of the document window it is in.
    static QString placeOf(QWidget* widget);
    // The kind of a tab's view ("table", "query", "form", "form designer", "report", "script",
    // "table designer", "diagram", "overview", "SQL editor", "find", "users", "chooser", "help",
    // "game"); empty for none.
    static QString kindOfView(QWidget* view);
    // A grid's tab shown for a saved query counts as a query.
    static void markQueryView(QWidget* view);

    void count(const QString& place, const QString& action);
    // Looks at the tabs selected in the document windows now.
    void noteShownViews();
    void noteActor(const QString& actor) { actors_.insert(actor); }
    bool entered(const QString& kind) const { return entered_.contains(kind); }
    bool called(const QString& actor) const { return actors_.contains(actor); }
    void require(const QStringList& kinds, const QStringList& actors);

    int steps() const { return steps_; }
    // What was required and did not happen (empty when everything did).
    QStringList missing() const;
    // The counts, one line each, largest first, with their share of the steps.
    QString summary() const;

private:
    int steps_ = 0;
    QMap<QString, int> places_;
    QMap<QString, int> actions_;
    QSet<QString> entered_;
    QSet<QString> actors_;
    QStringList requiredKinds_;
    QStringList requiredActors_;
};
