// Drawing a screen of the data grid (20 rows of 3 columns, offscreen, as the program draws it)
// whose one cell holds a short text, 20 MiB on one line or 20 MiB in lines of 80 characters,
// with the grid's own cell delegate, which lays out only what of a text shows. Beside them the
// standard delegate, which lays a text out whole, on 200 KiB (20 MiB would take minutes).
#include "KTBenchApp.h"
#include "records/DVTableDataCellDelegate.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

QString cellText(int kind)
{
    if (kind == 0)
        return QStringLiteral("Ada Lovelace");
    const qsizetype size = kind == 3 ? (200 << 10) : (20 << 20);
    QString text;
    text.reserve(size + 100);
    while (text.size() < size)
        text += kind == 2 ? QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor i\n")
                          : QStringLiteral("lorem ipsum dolor sit amet ");
    return text;
}

const char* kindName(int kind)
{
    return kind == 0 ? "short cell" : kind == 1 ? "20 MiB on one line" : kind == 2 ? "20 MiB in lines" : "200 KiB";
}

void drawGrid(benchmark::State& state, bool standard)
{
    keltoBenchApp();
    const int kind = int(state.range(0));
    QStandardItemModel model(20, 3);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 3; ++c)
            model.setData(model.index(r, c), QStringLiteral("Row %1 column %2").arg(r).arg(c));
    model.setData(model.index(3, 1), cellText(kind));
    QTableView view;
    view.setModel(&model);
    view.setWordWrap(false);
    if (standard)
        view.setItemDelegate(new QStyledItemDelegate(&view));
    else
        view.setItemDelegate(new DVTableDataCellDelegate(&view));
    view.resize(600, 420);
    view.show();
    for (auto _ : state)
        benchmark::DoNotOptimize(view.viewport()->grab());
    state.SetLabel(kindName(kind));
}

void BM_GridScreenWithLongCell(benchmark::State& state) { drawGrid(state, false); }
void BM_StandardDelegateScreenWithLongCell(benchmark::State& state) { drawGrid(state, true); }

}  // namespace

BENCHMARK(BM_GridScreenWithLongCell)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardDelegateScreenWithLongCell)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
