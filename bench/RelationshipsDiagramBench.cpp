// One drag step on the relationship diagram with 200 tables (two relationship fields each) and
// 150 lines: the box moves and the whole view is painted, as a drag repaints it. Beside it, the
// same boxes, titles, field names and line paths painted with plain QPainter calls (a filled and
// outlined rectangle per box, no pictures, no geometry rules): the floor any drawing of this
// diagram has to pay. A third run draws only the area a drag step makes dirty, as the window does.
#include "KTBenchApp.h"
#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsLine.h"
#include "design/DVRelationshipsView.h"
#include "platform/KTList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kTables = 200;
const QSize kViewSize(2100, 1300);

QApplication& app() { return keltoBenchApp(); }

struct Fixture {
    QTemporaryDir dir;
    MyDocument doc;
    std::unique_ptr<KTDatabase> db;
    std::unique_ptr<DVRelationshipsView> view;
};

Fixture& fixture()
{
    static std::unique_ptr<Fixture> f;
    if (f)
        return *f;
    app();
    f = std::make_unique<Fixture>();
    f->db = std::make_unique<KTDatabase>(f->dir.filePath(QStringLiteral("MainDatabase")));
    f->db->setDocument(&f->doc);
    f->doc.setDatabase(f->db.get());
    f->db->open();
    KTList boxes = KTList::make();
    KTList lines = KTList::make();
    for (int t = 0; t < kTables; ++t) {
        const QString name = QStringLiteral("Table %1").arg(t);
        KTList fields = KTList::make();
        fields.append(KTDict{{"Name", "id"}, {"Type", "Primary Key"}});
        fields.append(KTDict{{"Name", "Parent"}, {"Type", "Relationship"}});
        fields.append(KTDict{{"Name", "Children"}, {"Type", "Relationship"}});
        fields.append(KTDict{{"Name", "Label"}, {"Type", "Text"}});
        const KTDict design{{"Name", name}, {"Fields", fields}};
        f->db->createTableFromDesign(design);
        f->doc.tables().append(design);
        boxes.append(KTDict{{"Name", name}, {"x", 10.0 + (t % 15) * 125}, {"y", 10.0 + (t / 15) * 90}});
    }
    // A tree of lines (each table's Children to the next table's Parent) and ends-in-table lines.
    for (int t = 0; t + 1 < kTables && lines.count() < 150; t += 1) {
        const QString kind = QString::number(t % 3);
        if (t % 4 == 3)
            lines.append(KTDict{{"Start Table", QStringLiteral("Table %1").arg(t)}, {"Start Field", "Children"},
                                {"End Table", QStringLiteral("Table %1").arg(t + 7)}, {"Ends In Table", "1"},
                                {"Relationship Type", "1"}});
        else
            lines.append(KTDict{{"Start Table", QStringLiteral("Table %1").arg(t)}, {"Start Field", "Children"},
                                {"End Table", QStringLiteral("Table %1").arg(t + 1)}, {"End Field", "Parent"},
                                {"Ends In Table", "0"}, {"Relationship Type", kind}});
    }
    f->doc.setRelationships(KTDict{{"Boxes", boxes}, {"Lines", lines}});
    f->view = std::make_unique<DVRelationshipsView>(QRect(QPoint(), kViewSize), KTDict(), f->db.get());
    return *f;
}

// One drag step: the pointer moves, the box follows, the view is painted whole.
void BM_DiagramDragStep(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    const QRectF box = f.view->boxesRef().at(100)->rect();
    const QPointF grip(box.x() + 20, box.y() + 5);
    f.view->mouseDownAt(grip);
    int step = 0;
    for (auto _ : state) {
        ++step;
        f.view->mouseDraggedTo(grip + QPointF(step % 40, (step / 40) % 40));
        QPainter painter(&image);
        f.view->drawDiagram(painter, QRectF(QPointF(), kViewSize));
    }
    f.view->mouseUp();
    state.counters["boxes"] = double(f.view->boxesRef().size());
    state.counters["lines"] = double(f.view->linesRef().size());
}

// One drag step as the window repaints it: only the area the box and its lines left and
// entered is drawn again.
void BM_DiagramDragStepDirtyArea(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    const QRectF box = f.view->boxesRef().at(100)->rect();
    const QPointF grip(box.x() + 20, box.y() + 5);
    f.view->mouseDownAt(grip);
    const DVRelationshipsBox& moving = *f.view->boxesRef().last();
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QRectF before = f.view->areaOfBoxAndItsLines(moving);
        f.view->mouseDraggedTo(grip + QPointF(step % 40, (step / 40) % 40));
        const QRect dirty = (before | f.view->areaOfBoxAndItsLines(moving)).toAlignedRect();
        QPainter painter(&image);
        painter.setClipRect(dirty);
        f.view->drawDiagram(painter, dirty);
    }
    f.view->mouseUp();
}

// The same picture's content with plain calls: rectangles, texts and polylines.
void BM_PlainPainterBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
    const auto& boxes = f.view->boxesRef();
    QList<DVRelationshipsView::LinePath> paths;
    for (const auto& line : f.view->linesRef())
        paths.append(f.view->pathForLine(*line));
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (const auto& box : boxes) {
            const QRectF r = box->rect();
            painter.fillRect(r, QColor(240, 244, 250));
            painter.setPen(Qt::black);
            painter.drawRect(r);
            painter.setFont(DVRelationshipsBox::titleFont());
            painter.drawText(QPointF(r.x() + 4, r.y() + 13), box->tableName());
            painter.setFont(DVRelationshipsBox::fieldFont());
            const QStringList names = box->fieldNames();
            for (int i = 0; i < names.size(); ++i)
                painter.drawText(QPointF(r.x() + 7, r.y() + 28 + 15 * i), names.at(i));
        }
        for (const auto& path : paths)
            painter.drawPolyline(path.points, 4);
    }
}

BENCHMARK(BM_DiagramDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramDragStepDirtyArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPainterBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
