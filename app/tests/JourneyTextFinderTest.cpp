// The text finder: hostile formatted and plain text from a seed (KTHostileText) taken through the
// program's own paths as a person takes them, the window's longest turn measured on each in its
// thread's processor time (KTTurnMeter): a report stored with the text opened, a key typed into it,
// a style template clicked over it, its mail merge previewed; the text pasted into a new report;
// a form whose shape has the text as its title and whose field has it as its label, in the
// designer and live; the plain characters pasted into the script editor and the SQL editor, and
// stored as a script that is opened.
//
// In the tests it walks two seeds of small shapes, a turn held to a bound generous for a sanitizer
// build on a busy machine. scripts/text-finder walks many seeds of shapes up to megabytes in a
// release build, a turn held to a second, and shrinks each shape found slow to the least that is
// still slow. The walk is set by the environment:
//   KELTO_TEXT_FINDER_SEEDS    "A-B" (1-2)          KELTO_TEXT_FINDER_MINUTES  no seed starts later
//   KELTO_TEXT_FINDER_SIZE     "small" or "full"    KELTO_TEXT_FINDER_LIMIT_MS the longest turn allowed
//   KELTO_TEXT_FINDER_PATHS    a pattern of paths   KELTO_TEXT_FINDER_MINIMISE "1": shrink what is slow
//   KELTO_TEXT_FINDER_HARD_MS  a turn this long ends the program, saying where
//   KELTO_TEXT_FINDER_VERBOSE  "1": every step's longest turn and every shape
//   KELTO_TEXT_FINDER_DUMP     a folder: each seed's HTML and plain text written there

#include "app/tests/KTHostileText.h"
#include "app/tests/KTJourney.h"
#include "app/tests/KTTurnMeter.h"

#include "forms/ControlInfo.h"
#include "forms/FormCanvasSettings.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDShapeControl.h"
#include "platform/KTAttributedString.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTBoundedTextEdit.h"
#include "queries/DVSQLView.h"
#include "reports/editor/DVReportView.h"
#include "reports/editor/DVTemplateBar.h"
#include "scripting/editor/KTScriptEditorTextView.h"

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <cstdio>
#include <map>

namespace {

struct Options {
    quint64 first = 1;
    quint64 last = 2;
    int minutes = 0;
    KTHostileText::Size size = KTHostileText::Size::Small;
    double limitMs = 15000;
    int hardMs = 120000;
    QRegularExpression paths{QStringLiteral(".")};
    bool minimise = false;
    bool verbose = false;
    QString dump;
};

Options options()
{
    Options o;
    const QString seeds = qEnvironmentVariable("KELTO_TEXT_FINDER_SEEDS");
    if (!seeds.isEmpty()) {
        o.first = seeds.section(QLatin1Char('-'), 0, 0).toULongLong();
        o.last = seeds.contains(QLatin1Char('-')) ? seeds.section(QLatin1Char('-'), 1, 1).toULongLong() : o.first;
    }
    o.minutes = qEnvironmentVariableIntValue("KELTO_TEXT_FINDER_MINUTES");
    if (qEnvironmentVariable("KELTO_TEXT_FINDER_SIZE") == QLatin1String("full"))
        o.size = KTHostileText::Size::Full;
    if (qEnvironmentVariableIsSet("KELTO_TEXT_FINDER_LIMIT_MS"))
        o.limitMs = qEnvironmentVariableIntValue("KELTO_TEXT_FINDER_LIMIT_MS");
    if (qEnvironmentVariableIsSet("KELTO_TEXT_FINDER_HARD_MS"))
        o.hardMs = qEnvironmentVariableIntValue("KELTO_TEXT_FINDER_HARD_MS");
    if (qEnvironmentVariableIsSet("KELTO_TEXT_FINDER_PATHS"))
        o.paths = QRegularExpression(qEnvironmentVariable("KELTO_TEXT_FINDER_PATHS"));
    o.minimise = qEnvironmentVariable("KELTO_TEXT_FINDER_MINIMISE") == QLatin1String("1");
    o.verbose = qEnvironmentVariable("KELTO_TEXT_FINDER_VERBOSE") == QLatin1String("1");
    o.dump = qEnvironmentVariable("KELTO_TEXT_FINDER_DUMP");
    return o;
}

void say(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The steps of one path and the longest turn of each, in milliseconds (negative: it did not end).
using Turns = std::vector<std::pair<QString, double>>;

}  // namespace

class TextFinder : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        KTSettings::standard().setValue(QStringLiteral("DVAllowSQLEditor"), true);
        meter_ = std::make_unique<KTTurnMeter>(options_.hardMs);
    }
    void TearDown() override
    {
        meter_.reset();
        QGuiApplication::clipboard()->clear();
        Journey::TearDown();
    }

    // Every alert showing is answered with its first button: the finder measures, it does not
    // judge words.
    static void dismissAlerts()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->buttons().isEmpty())
                box->buttons().first()->click();
    }

    // Runs the event loop, answering alerts, until `done` holds or a minute has passed by the
    // clock (only a guard: a path that never ends is told as such, not timed).
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer guard;
        guard.start();
        while (!done()) {
            if (guard.elapsed() > 60000)
                return false;
            dismissAlerts();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        dismissAlerts();
        return true;
    }

    // One measured step: the longest turn from the action until `done` holds.
    void step(Turns* turns, const QString& name, const std::function<void()>& action, const std::function<bool()>& done)
    {
        meter_->begin(QStringLiteral("%1, seed %2; shape: %3").arg(name).arg(seed_).arg(shown_));
        action();
        const bool ended = waitFor(done);
        settle(20);
        const double ms = meter_->end();
        turns->emplace_back(name, ended ? ms : -1);
    }

    // Setting a path up or taking it down: not measured, but held to the hard limit.
    void unmeasured(const QString& what, const std::function<void()>& work)
    {
        meter_->begin(QStringLiteral("%1 (setting up), seed %2; shape: %3").arg(what).arg(seed_).arg(shown_));
        work();
        waitFor([] { return true; });
        settle(20);
        meter_->end();
    }

    void closeTab(const QString& label)
    {
        if (tabNamed(doc_, label))
            clickTabClose(doc_, label);
        waitFor([&] { return !tabNamed(doc_, label); });
    }

    QString fresh(const QString& kind) { return QStringLiteral("%1 %2").arg(kind).arg(++made_); }

    // ---- The paths ------------------------------------------------------------------------------

    // A report stored with the text: opened, a key typed, a template clicked over it, its mail
    // merge previewed, closed.
    Turns storedReport(const KTHostileText& shape)
    {
        Turns turns;
        const QString name = fresh(QStringLiteral("Hostile Report"));
        unmeasured(QStringLiteral("a stored report"), [&] {
            doc_->reports().append(KTDict{{QStringLiteral("Name"), name},
                                          {QStringLiteral("Content Table"), QStringLiteral("Contacts")},
                                          {QStringLiteral("Attributed String"),
                                           QVariant::fromValue(KTAttributedString(shape.plain(), KTDict{{QStringLiteral("HTML"), shape.html()}}))}});
        });
        DVReportView* report = nullptr;
        step(&turns, QStringLiteral("stored report opened"), [&] { doc_->switchToReportView(name); },
             [&] {
                 report = qobject_cast<DVReportView*>(selectedController(doc_));
                 return report && !report->isReading() && !report->isEvaluating();
             });
        if (report && !report->textView()->isReadOnly()) {
            QTextEdit* text = report->textView();
            step(&turns, QStringLiteral("key typed into the report"),
                 [&] {
                     text->setFocus();
                     text->moveCursor(QTextCursor::Start);
                     QTest::keyClick(text, Qt::Key_X);
                 },
                 [] { return true; });
            DVTemplateBar* bar = report->templateBar();
            if (bar->templates().size() >= 2) {
                step(&turns, QStringLiteral("template applied"),
                     [&] {
                         QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                           DVTemplateBar::thumbRect(1, bar->height()).center().toPoint());
                     },
                     [&] { return !report->isReading(); });
            }
        }
        if (report) {
            step(&turns, QStringLiteral("mail merge previewed"), [&] { report->switchMode(); },
                 [&] { return !report->isEvaluating(); });
            if (report->inPreviewMode())
                unmeasured(QStringLiteral("leaving the preview"), [&] { report->switchMode(); });
        }
        step(&turns, QStringLiteral("report closed"), [&] { closeTab(name); }, [] { return true; });
        unmeasured(QStringLiteral("removing the report"), [&] { removeNamed(doc_->reports(), name); });
        return turns;
    }

    // The text pasted into a new report, a key typed after it, the report closed.
    Turns reportPaste(const KTHostileText& shape)
    {
        Turns turns;
        const QString name = fresh(QStringLiteral("Pasted Report"));
        DVReportView* report = nullptr;
        unmeasured(QStringLiteral("a new report"), [&] {
            doc_->reports().append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Content Table"), QStringLiteral("Contacts")}});
            doc_->switchToReportView(name);
            waitFor([&] {
                report = qobject_cast<DVReportView*>(selectedController(doc_));
                return report && !report->isReading();
            });
            auto* data = new QMimeData;
            data->setHtml(shape.html());
            data->setText(shape.plain());
            QGuiApplication::clipboard()->setMimeData(data);
        });
        if (!report)
            return turns;
        auto* text = qobject_cast<KTBoundedTextEdit*>(report->textView());
        step(&turns, QStringLiteral("pasted into a report"),
             [&] {
                 text->setFocus();
                 pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
             },
             [&] { return !text || !text->isPasting(); });
        step(&turns, QStringLiteral("key typed after the paste"), [&] { QTest::keyClick(text, Qt::Key_X); }, [] { return true; });
        step(&turns, QStringLiteral("pasted report closed"), [&] { closeTab(name); }, [] { return true; });
        unmeasured(QStringLiteral("removing the report"), [&] { removeNamed(doc_->reports(), name); });
        return turns;
    }

    // A form whose shape has the text as its title and whose text field has it as its label:
    // opened in the designer, then live.
    Turns formTitles(const KTHostileText& shape)
    {
        Turns turns;
        const QString name = fresh(QStringLiteral("Hostile Form"));
        unmeasured(QStringLiteral("a stored form"), [&] {
            QList<FormControlEntry> entries;
            auto* shapeControl = new FDShapeControl;
            shapeControl->setTitle(shape.title());
            FormControlEntry shaped = FormControlEntry::make();
            shaped.setClassName(QStringLiteral("FDShapeControl"));
            shaped.setFrame(QRectF(20, 20, 400, 200));
            shaped.setSpringsStruts(FormControlEntry::NewControlSprings);
            shaped.setControlData(FDControlCoder::archiveControl(shapeControl));
            shaped.setInfo(ControlInfo::makeForNewControl());
            delete shapeControl;
            entries.append(shaped);
            std::unique_ptr<QWidget> field(FDControlCoder::makeControl(QStringLiteral("NSTextField")));
            FormControlEntry labelled = FormControlEntry::make();
            labelled.setClassName(QStringLiteral("NSTextField"));
            labelled.setFrame(QRectF(120, 260, 200, 22));
            labelled.setSpringsStruts(FormControlEntry::NewControlSprings);
            labelled.setControlData(FDControlCoder::archiveControl(field.get()));
            ControlInfo info = ControlInfo::makeForNewControl();
            info.setText(ControlInfo::LabelText, shape.plain());
            info.setText(ControlInfo::ValuePath, QStringLiteral("Name"));
            labelled.setInfo(info);
            entries.append(labelled);
            FormDefinition form = FormDefinition::make();
            form.setName(name);
            form.setContentTable(QStringLiteral("Contacts"));
            form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 800, 600)));
            form.setControls(entries);
            doc_->forms().append(form.record());
        });
        step(&turns, QStringLiteral("form designed"), [&] { doc_->switchToFormDesignView(name); },
             [&] { return selectedController(doc_) != nullptr; });
        unmeasured(QStringLiteral("closing the designer"), [&] { closeTab(name); });
        step(&turns, QStringLiteral("form shown live"), [&] { doc_->switchToFormDataView(name); },
             [&] { return selectedController(doc_) != nullptr; });
        unmeasured(QStringLiteral("closing the form"), [&] {
            closeTab(name);
            removeNamed(doc_->forms(), name);
        });
        return turns;
    }

    // The plain characters pasted over a script's text in the script editor, a key typed.
    Turns scriptPaste(const KTHostileText& shape)
    {
        Turns turns;
        KTScriptEditorTextView* text = nullptr;
        unmeasured(QStringLiteral("the script editor"), [&] {
            doc_->switchToScriptView(QStringLiteral("Count Orders"));
            if (auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc_))) {
                text = editor->textView();
                waitFor([&] { return !editor->isLoading(); });
            }
            QGuiApplication::clipboard()->setText(shape.plain());
        });
        if (!text || text->isReadOnly())
            return turns;
        step(&turns, QStringLiteral("pasted into a script"),
             [&] {
                 text->setFocus();
                 text->selectAll();
                 pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
             },
             [&] { return !text->isPasting(); });
        step(&turns, QStringLiteral("key typed into the script"),
             [&] {
                 text->moveCursor(QTextCursor::Start);
                 QTest::keyClick(text, Qt::Key_X);
             },
             [] { return true; });
        unmeasured(QStringLiteral("closing the script"), [&] { closeTab(QStringLiteral("Count Orders")); });
        return turns;
    }

    // The plain characters stored as a script, opened, a key typed.
    Turns storedScript(const KTHostileText& shape)
    {
        Turns turns;
        const QString name = fresh(QStringLiteral("Hostile Script"));
        unmeasured(QStringLiteral("a stored script"), [&] {
            doc_->scripts().append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Code String"), shape.plain()}});
        });
        KTScriptViewController* editor = nullptr;
        step(&turns, QStringLiteral("stored script opened"), [&] { doc_->switchToScriptView(name); },
             [&] {
                 editor = qobject_cast<KTScriptViewController*>(selectedController(doc_));
                 return editor && !editor->isLoading();
             });
        if (editor && !editor->textView()->isReadOnly())
            step(&turns, QStringLiteral("key typed into the stored script"),
                 [&] {
                     editor->textView()->setFocus();
                     QTest::keyClick(editor->textView(), Qt::Key_X);
                 },
                 [] { return true; });
        unmeasured(QStringLiteral("closing the script"), [&] {
            closeTab(name);
            removeNamed(doc_->scripts(), name);
        });
        return turns;
    }

    // The plain characters pasted into the SQL editor, which wraps its lines, and a key typed.
    Turns sqlPaste(const KTHostileText& shape)
    {
        Turns turns;
        QPlainTextEdit* text = nullptr;
        unmeasured(QStringLiteral("the SQL editor"), [&] {
            doc_->switchToSQLView();
            waitFor([] { return true; });
            if (auto* sql = dynamic_cast<DVSQLView*>(selectedController(doc_)))
                text = sql->textView();
            QGuiApplication::clipboard()->setText(shape.plain());
        });
        if (!text)
            return turns;
        step(&turns, QStringLiteral("pasted into the SQL editor"),
             [&] {
                 text->setFocus();
                 text->selectAll();
                 pressKeys(text, QKeySequence(Qt::ControlModifier | Qt::Key_V));
             },
             [&] {
                 auto* bounded = qobject_cast<KTBoundedPlainTextEdit*>(text);
                 return !bounded || !bounded->isPasting();
             });
        step(&turns, QStringLiteral("key typed into the SQL editor"),
             [&] {
                 text->moveCursor(QTextCursor::Start);
                 QTest::keyClick(text, Qt::Key_X);
             },
             [] { return true; });
        return turns;
    }

    static void removeNamed(KTList list, const QString& name)
    {
        for (int i = list.count() - 1; i >= 0; --i)
            if (list.dictAt(i).string(QStringLiteral("Name")) == name)
                list.removeAt(i);
    }

    using PathRun = Turns (TextFinder::*)(const KTHostileText&);
    struct Path {
        const char* name;
        PathRun run;
    };
    static const std::vector<Path>& paths()
    {
        static const std::vector<Path> all = {{"stored report", &TextFinder::storedReport},
                                              {"report paste", &TextFinder::reportPaste},
                                              {"form titles", &TextFinder::formTitles},
                                              {"script paste", &TextFinder::scriptPaste},
                                              {"stored script", &TextFinder::storedScript},
                                              {"SQL paste", &TextFinder::sqlPaste}};
        return all;
    }

    static double turnOf(const Turns& turns, const QString& step)
    {
        for (const auto& [name, ms] : turns)
            if (name == step)
                return ms;
        return 0;
    }

    // The least shape found slow on the same step, a part at a time.
    KTHostileText minimised(const Path& path, const QString& stepName, const KTHostileText& shape)
    {
        KTHostileText least = shape;
        QElapsedTimer spent;
        spent.start();
        for (bool smaller = true; smaller && spent.elapsed() < 10 * 60 * 1000;) {
            smaller = false;
            for (const KTHostileText& candidate : least.smaller()) {
                if (spent.elapsed() >= 10 * 60 * 1000)
                    break;
                shown_ = candidate.describe().left(4000);
                const double ms = turnOf((this->*path.run)(candidate), stepName);
                if (ms > options_.limitMs || ms < 0) {
                    least = candidate;
                    smaller = true;
                    break;
                }
            }
        }
        return least;
    }

    const Options options_ = options();
    std::unique_ptr<KTTurnMeter> meter_;
    MyDocument* doc_ = nullptr;
    quint64 seed_ = 0;
    QString shown_;  // the shape walked, written short
    int made_ = 0;
};

// Every path of every seed keeps the window's longest turn within the bound.
TEST_F(TextFinder, TheWindowAnswersOnEveryPathOfHostileText)
{
    doc_ = openSample();
    ASSERT_NE(doc_, nullptr);
    QElapsedTimer walking;
    walking.start();
    int found = 0;
    for (seed_ = options_.first; seed_ <= options_.last; ++seed_) {
        if (options_.minutes > 0 && walking.elapsed() > qint64(options_.minutes) * 60000)
            break;
        const KTHostileText shape(seed_, options_.size);
        if (!options_.dump.isEmpty()) {
            QFile html(QStringLiteral("%1/seed-%2.html").arg(options_.dump).arg(seed_));
            QFile plain(QStringLiteral("%1/seed-%2.txt").arg(options_.dump).arg(seed_));
            if (html.open(QIODevice::WriteOnly) && plain.open(QIODevice::WriteOnly)) {
                html.write(shape.html().toUtf8());
                plain.write(shape.plain().toUtf8());
            }
        }
        if (options_.verbose) {
            const QString plain = shape.plain();
            say(QStringLiteral("seed %1 (%2 characters of HTML; %3 plain in %4 lines): %5")
                    .arg(seed_)
                    .arg(shape.html().size())
                    .arg(plain.size())
                    .arg(plain.count(QLatin1Char('\n')) + 1)
                    .arg(shape.describe().left(2000)));
        }
        double longest = 0;
        QString where;
        for (const Path& path : paths()) {
            if (!options_.paths.match(QString::fromLatin1(path.name)).hasMatch())
                continue;
            shown_ = shape.describe().left(4000);
            for (const auto& [stepName, ms] : (this->*path.run)(shape)) {
                if (options_.verbose)
                    say(QStringLiteral("  seed %1, %2: %3 ms").arg(seed_).arg(stepName).arg(ms, 0, 'f', 0));
                if (ms > longest || ms < 0) {
                    longest = ms < 0 ? longest : ms;
                    where = stepName;
                }
                if (ms >= 0 && ms <= options_.limitMs)
                    continue;
                ++found;
                say(QStringLiteral("=== text finder: seed %1, %2: %3 ===").arg(seed_).arg(stepName,
                        ms < 0 ? QStringLiteral("did not end within a minute") : QStringLiteral("longest turn %1 ms").arg(ms, 0, 'f', 0)));
                say(QStringLiteral("shape: ") + shape.describe());
                if (options_.minimise) {
                    const KTHostileText least = minimised(path, stepName, shape);
                    say(QStringLiteral("minimised: ") + least.describe());
                }
                ADD_FAILURE() << "seed " << seed_ << ", " << stepName.toStdString() << ": longest turn " << ms << " ms";
            }
        }
        say(QStringLiteral("text finder: seed %1 done, longest turn %2 ms (%3)").arg(seed_).arg(longest, 0, 'f', 0).arg(where));
    }
    say(QStringLiteral("text finder: %1 shape%2 over %3 ms").arg(found).arg(found == 1 ? "" : "s").arg(options_.limitMs));
}
