// A stored form of 2,001 check boxes whose titles are 2,000 characters long, opened as a person
// opens it: live, its first 2,000 boxes shown with their whole titles, built once and not again
// when its tab is shown again; in the designer, every box with its whole title; and kept whole
// through a Save.

#include "app/tests/KTJourney.h"

#include "forms/ControlInfo.h"
#include "forms/FormCanvasSettings.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEView.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "platform/KTList.h"

#include <QAbstractButton>
#include <QPointer>

namespace {

constexpr int kBoxes = FormDefinition::maxControls + 1;  // one more than a live form shows

QString titleOf(int box) { return QStringLiteral("Box %1: ").arg(box) + QStringLiteral("long title ").repeated(182).left(1990); }

KTDict formOfBoxes()
{
    QList<FormControlEntry> entries;
    for (int i = 0; i < kBoxes; ++i) {
        std::unique_ptr<QWidget> box(FDControlCoder::makeControl(QStringLiteral("NSButton:switch")));
        qobject_cast<QAbstractButton*>(box.get())->setText(titleOf(i));
        FormControlEntry e = FormControlEntry::make();
        e.setClassName(QStringLiteral("NSButton:switch"));
        e.setFrame(QRectF(10 + (i % 8) * 140, 10 + (i / 8) * 20, 130, 18));
        e.setSpringsStruts(FormControlEntry::NewControlSprings);
        e.setControlData(FDControlCoder::archiveControl(box.get()));
        e.setInfo(ControlInfo::makeForNewControl());
        entries.append(e);
    }
    FormDefinition form = FormDefinition::make();
    form.setName(QStringLiteral("Switches"));
    form.setContentTable(QStringLiteral("Contacts"));
    form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 1200, 6400)));
    form.setControls(entries);
    return form.record();
}

QString titleIn(QWidget* control)
{
    auto* button = qobject_cast<QAbstractButton*>(control);
    return button ? button->text() : QStringLiteral("<no check box>");
}

}  // namespace

class JourneyLongTitles : public Journey {};

TEST_F(JourneyLongTitles, AFormOfThousandsOfLongTitledCheckBoxesOpensWithEveryTitleWhole)
{
    const QString package = copyOfSample();
    std::optional<KTDict> top = objectsOf(package);
    ASSERT_TRUE(top);
    KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
    forms.append(formOfBoxes());
    top->set(QStringLiteral("Forms"), forms);
    ASSERT_TRUE(writeObjects(package, *top));
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);

    // Live: the first 2,000 boxes, each with its whole title.
    openFromSourceList(doc, QStringLiteral("Switches"));
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVFormDataController* live = container->activeEditor();
    ASSERT_NE(live, nullptr);
    const QList<FEControl*> boxes = live->feview()->controls();
    ASSERT_EQ(boxes.size(), FormDefinition::maxControls);
    for (int i : {0, 1, 999, FormDefinition::maxControls - 1})
        EXPECT_EQ(titleIn(boxes[i]->NSControl()), titleOf(i)) << i;
    const QPointer<FEControl> first = boxes.first();

    // The tab shown again after another: the same boxes, not built again.
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    clickTab(doc, QStringLiteral("Switches"));
    settle();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(live->feview()->controls().first(), first.data());
    clickTabClose(doc, QStringLiteral("Switches"));

    // The designer: every box, each with its whole title.
    DVFormDesignController* designer = openFormDesigner(doc, QStringLiteral("Switches"));
    ASSERT_NE(designer, nullptr);
    const QList<FDControl*> placed = designer->canvas()->controls();
    ASSERT_EQ(placed.size(), kBoxes);
    for (int i : {0, kBoxes - 1})
        EXPECT_EQ(titleIn(placed[i]->NSControl()), titleOf(i)) << i;
    EXPECT_FALSE(doc->isDocumentEdited()) << "opening the designer changes nothing";
    clickTabClose(doc, QStringLiteral("Switches"));

    // Kept whole through a Save.
    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    MyDocument* again = saveCloseAndReopen(doc);
    ASSERT_NE(again, nullptr);
    KTDict stored;
    for (const KTDict& f : again->forms().dicts())
        if (f.string(QStringLiteral("Name")) == QLatin1String("Switches"))
            stored = f;
    const QList<FormControlEntry> entries = FormDefinition(stored).controls();
    ASSERT_EQ(entries.size(), kBoxes);
    std::unique_ptr<QWidget> last(FDControlCoder::unarchiveControl(entries.last().controlData()));
    EXPECT_EQ(titleIn(last.get()), titleOf(kBoxes - 1));
}
