// A stored form of 2,500 check boxes whose titles are 2,000 characters long, opened as its tab
// opens it: live (the form data container, placed in a shown window, its first record shown and
// the window drawn) and in the designer (set up and drawn); against plain Qt's 2,500 QCheckBox of
// the same titles made, shown and drawn, in the same run. longest_turn_ms: the longest the
// window's thread was held on our path; plain_turn_ms on plain Qt's.
#include "KTBenchApp.h"
#include "KTBenchRounds.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "forms/ControlInfo.h"
#include "forms/FormCanvasSettings.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/design/DVFormDesignController.h"
#include "platform/KTSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

constexpr int kBoxes = 2500;

// The phrase is 11 characters, so 182 repeats give 2,002 and left() cuts them to exactly 2,000.
QString title() { return QStringLiteral("long title ").repeated(182).left(2000); }

// Eight columns 140 apart and rows 20 apart, without overlap. The last box, i = 2499, falls in
// column 3 of row 312, at x = 430 and y = 6250, so it ends at 6268, inside the 6,400 high canvas
// set below.
QRectF frameOf(int i) { return QRectF(10 + (i % 8) * 140, 10 + (i / 8) * 20, 130, 18); }

struct Fixture {
    QTemporaryDir dir;
    MyDocument doc;
    // Declared after dir because members are initialised in order and the path comes from dir.
    KTDatabase db{dir.filePath(QStringLiteral("titles.sqlite"))};

    Fixture()
    {
        // The application has to exist before the first QWidget is made further down; Qt aborts
        // otherwise.
        keltoBenchApp();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        db.setDocument(&doc);
        db.open();
        const KTDict design{{"Name", "Options"},
                            {"Fields", KTList{QVariant(KTDict{{"Name", "id"}, {"Type", "Primary Key"}}),
                                              QVariant(KTDict{{"Name", "Name"}, {"Type", "Text"}})}}};
        db.createTableFromDesign(design);
        doc.tables().append(design);
        // The live form needs a record to show.
        db.executeQuery(QStringLiteral("INSERT INTO Options (Name) VALUES ('one'), ('two')"));
        std::unique_ptr<QWidget> box(FDControlCoder::makeControl(QStringLiteral("NSButton:switch")));
        qobject_cast<QAbstractButton*>(box.get())->setText(title());
        // One box is archived once and the same bytes go into each entry, so the title travels in
        // the control data and only the frame differs.
        const QByteArray data = FDControlCoder::archiveControl(box.get());
        QList<FormControlEntry> entries;
        for (int i = 0; i < kBoxes; ++i) {
            FormControlEntry e = FormControlEntry::make();
            e.setClassName(QStringLiteral("NSButton:switch"));
            e.setFrame(frameOf(i));
            e.setSpringsStruts(FormControlEntry::NewControlSprings);
            e.setControlData(data);
            e.setInfo(ControlInfo::makeForNewControl());
            entries.append(e);
        }
        FormDefinition form = FormDefinition::make();
        form.setName(QStringLiteral("Switches"));
        form.setContentTable(QStringLiteral("Options"));
        form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 1200, 6400)));
        form.setControls(entries);
        // Both benchmark paths are given the name "Switches" and this document, so the form has to
        // be stored here before either opens.
        doc.forms().append(form.record());
    }
};

Fixture& fixture()
{
    // Made on first use, shared by the live and the designer run, and never deleted, so no
    // document is taken down after main returns.
    static Fixture* f = new Fixture;
    return *f;
}

// The window's thread's processor time, in milliseconds: what a turn costs it, however busy the
// machine is.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Keeps the maximum, not the sum: turns of 40, 90 and 30 ms leave 90 in *longest. The caller sets
// it to 0 once and passes it to each step.
void timed(double* longest, const std::function<void()>& call)
{
    const double start = threadMs();
    call();
    *longest = std::max(*longest, threadMs() - start);
}

void draw(QWidget* window)
{
    // Kept between calls so that only the first draw pays for the allocation. Its size matches the
    // windows' 1200 x 900, so boxes further down the form fall outside it.
    static QImage* image = new QImage(1200, 900, QImage::Format_ARGB32_Premultiplied);
    window->render(image);
    benchmark::DoNotOptimize(image->constBits());
}

// Plain Qt: the same check boxes made, shown and drawn.
void plainBoxes(double* longest)
{
    // Owns the boxes as their parent. They are destroyed on return, outside the timed turns but
    // within the plain_ms that KTBenchRounds measures.
    QWidget window;
    window.resize(1200, 900);
    const QString text = title();
    // The boxes are made before show(), which then shows them too; a child added to a visible
    // window stays hidden until shown itself.
    timed(longest, [&] {
        for (int i = 0; i < kBoxes; ++i)
            (new QCheckBox(text, &window))->setGeometry(frameOf(i).toRect());
    });
    timed(longest, [&] {
        window.show();
        QApplication::processEvents();
    });
    timed(longest, [&] { draw(&window); });
}

void BM_FormOfLongTitledCheckBoxesOpened(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool live = state.range(0) == 0;
    // Both maxima span the two rounds, unlike the medians KTBenchRounds reports.
    double ours = 0, plain = 0;
    for (auto _ : state) {
        KTBenchRounds::run(
            state, 2,
            [&] {
                QWidget window;
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                window.resize(1200, 900);
                if (live) {
                    std::unique_ptr<DVFormDataContainer> container;
                    timed(&ours, [&] {
                        container = std::make_unique<DVFormDataContainer>(QStringLiteral("Switches"), &f.db, &window, &f.doc);
                        layout->addWidget(container->view());
                        container->superviewDidChange(nullptr);
                    });
                    timed(&ours, [&] {
                        window.show();
                        container->refresh();
                    });
                    ours = std::max(ours, longestTurnUntil([&] { return window.isVisible(); }));
                    timed(&ours, [&] { draw(&window); });
                    // addWidget made the view a child of the window. Detaching it ends that
                    // ownership before the container goes at the end of this block and the window
                    // after it.
                    container->view()->setParent(nullptr);
                } else {
                    std::unique_ptr<DVFormDesignController> designer;
                    timed(&ours, [&] {
                        designer = std::make_unique<DVFormDesignController>(QStringLiteral("Switches"), &f.db, &window, &f.doc);
                        designer->setUpSubviews();
                        layout->addWidget(designer->view());
                    });
                    timed(&ours, [&] {
                        window.show();
                        // Events that show() leaves pending are handled inside the same turn, as
                        // in plainBoxes, so both sides count them.
                        QApplication::processEvents();
                    });
                    timed(&ours, [&] { draw(&window); });
                    designer->view()->setParent(nullptr);
                }
            },
            [&] { plainBoxes(&plain); });
    }
    state.counters["longest_turn_ms"] = ours;
    state.counters["plain_turn_ms"] = plain;
    state.SetLabel(live ? "2,500 check boxes, titles of 2,000 characters: live (2,000 shown)"
                        : "2,500 check boxes, titles of 2,000 characters: in the designer");
}

}  // namespace

// Argument 0 is the live form and 1 the designer; each runs one iteration of two rounds.
BENCHMARK(BM_FormOfLongTitledCheckBoxesOpened)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
