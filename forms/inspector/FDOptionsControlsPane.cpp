/*
 * Keeps a hidden set of ready-made controls for each page and shows live copies of one page at a
 * time. The constructor puts the prototypes under hidden page widgets, sizes the pane for the
 * tallest page and then opens the first one. Switching deletes the copies on show and makes new
 * ones by archiving each prototype, reading it back and wrapping the result in an FDControl.
 * Ownership follows the widget tree: prototypes are children of their page, samples are direct
 * children of the pane, and samples() relies on that difference.
 */
#include "forms/inspector/FDOptionsControlsPane.h"

#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"

#include <QPointer>
#include <algorithm>

namespace {

FDShapeControl* shape(int type, const QRect& frame, const QColor& fill)
{
    auto* s = new FDShapeControl;
    s->setShapeType(type);
    s->setFillColor(fill);
    s->setGeometry(frame);
    return s;
}

// The ready-made controls of each page, by the class name their archive carries, where they
// stand on the page. Every form control class is on one of the pages.
struct Prototype {
    int page;
    const char* className;
    QRect frame;
};

const Prototype kPrototypes[] = {
    {FDOptionsControlsPane::Buttons, "NSButton", QRect(12, 12, 96, 32)},
    {FDOptionsControlsPane::Buttons, "NSButton:switch", QRect(118, 19, 90, 18)},
    {FDOptionsControlsPane::Buttons, "NSPopUpButton", QRect(12, 52, 190, 26)},
    {FDOptionsControlsPane::Buttons, "RNFormPopUpButton", QRect(12, 86, 190, 26)},
    {FDOptionsControlsPane::Buttons, "RNFormSegmentedControl", QRect(12, 120, 190, 24)},
    {FDOptionsControlsPane::Text, "NSTokenField", QRect(12, 46, 180, 22)},
    {FDOptionsControlsPane::Text, "RNFormTextViewScrollView", QRect(12, 80, 180, 62)},
    {FDOptionsControlsPane::Misc, "RNFormRadioButtonMatrix", QRect(12, 12, 120, 40)},
    {FDOptionsControlsPane::Misc, "NSSlider", QRect(12, 62, 190, 22)},
    {FDOptionsControlsPane::Misc, "RNFormProgressIndicator", QRect(12, 94, 190, 20)},
    {FDOptionsControlsPane::Misc, "RNFormDatePicker", QRect(12, 122, 190, 24)},
    {FDOptionsControlsPane::Data, "RNNSImageView", QRect(12, 12, 80, 80)},
    {FDOptionsControlsPane::Data, "RNAttachmentWell", QRect(104, 12, 100, 80)},
    {FDOptionsControlsPane::Data, "RNMovieViewWell", QRect(12, 104, 192, 100)},
};

}  // namespace

FDOptionsControlsPane::FDOptionsControlsPane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FDOptionsControlsPane"));
    // The pages must exist before the first addPrototype(), which reparents into them. Pages 5 to
    // 7 are given no prototypes in this constructor.
    for (QWidget*& page : pages_) {
        page = new QWidget(this);
        page->hide();
    }
    addPrototype(Text, FDControlKit::makeTextField(QRect(12, 12, 180, 22), tr("Text")));
    for (const Prototype& p : kPrototypes) {
        QWidget* control = FDControlCoder::makeControl(QString::fromLatin1(p.className));
        // A class name that yields no control is left out of the palette, and the rest are still
        // added.
        if (!control)
            continue;
        control->setGeometry(p.frame);
        if (auto* pop = dynamic_cast<FDPopUpButton*>(control))
            pop->setItemTitles({tr("Item 1"), tr("Item 2"), tr("Item 3")});
        addPrototype(p.page, control);
    }
    addPrototype(Shapes, shape(FDShapeControl::Rectangle, QRect(12, 12, 80, 50), Qt::white));
    addPrototype(Shapes, shape(FDShapeControl::Oval, QRect(110, 12, 80, 50), QColor(0xdd, 0xe6, 0xf5)));
    addPrototype(Shapes, shape(FDShapeControl::Square, QRect(12, 80, 50, 50), QColor(0xf5, 0xf0, 0xdd)));
    addPrototype(Shapes, shape(FDShapeControl::Circle, QRect(110, 80, 50, 50), QColor(0xe0, 0xf2, 0xe0)));
    // Tall enough for the fullest page, with the samples' margin below.
    int height = 150;
    // QRect::bottom() is y + height - 1, hence the + 1: a prototype at y 104 and 100 high has
    // bottom() 203 and asks for 212 with the 8 points of margin, more than the starting 150.
    for (int page = 0; page < kPageCount; ++page)
        for (const QWidget* prototype : prototypes(page))
            height = std::max(height, prototype->geometry().bottom() + 1 + 8);
    setMinimumHeight(height);
    resize(215, height);
    buttons();
}

QList<QWidget*> FDOptionsControlsPane::prototypes(int page) const
{
    QList<QWidget*> list;
    if (page < 0 || page >= kPageCount)
        return list;
    for (QObject* o : pages_[page]->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            list << w;
    return list;
}

void FDOptionsControlsPane::addPrototype(int page, QWidget* prototype)
{
    // A prototype turned down here stays with the caller, as no page takes it over.
    if (page < 0 || page >= kPageCount || !prototype)
        return;
    prototype->setParent(pages_[page]);
}

QList<FDControl*> FDOptionsControlsPane::samples() const
{
    return findChildren<FDControl*>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget* FDOptionsControlsPane::copyUsingCoding(const QWidget* control)
{
    const QByteArray data = FDControlKit::dataFromControl(control);
    return data.isEmpty() ? nullptr : FDControlKit::controlFromData(data);
}

void FDOptionsControlsPane::removeAllSubviews()
{
    // samples() returns a list of its own, so deleting children while going through it does not
    // disturb the loop.
    for (FDControl* sample : samples())
        delete sample;
}

void FDOptionsControlsPane::switchToViewAtIndex(int index)
{
    if (index < 0 || index >= kPageCount)
        return;
    removeAllSubviews();
    current_ = index;
    for (QWidget* prototype : prototypes(index)) {
        QWidget* copy = copyUsingCoding(prototype);
        if (!copy)
            continue;
        // The wrapper gets 4 points more on each side: 96 x 32 at (12, 12) becomes 104 x 40 at (8,
        // 8).
        const QRect r = prototype->geometry().adjusted(-4, -4, 4, 4);
        FDControl* sample = FDControl::fdcontrolFromControl(copy, this, false);
        // samples() finds direct children only, so this parent is what lets the next switch delete
        // the sample. setParent() also hides a widget, which is why show() comes after it.
        sample->setParent(this);
        sample->setFrameExcludingLabel(r);
        sample->setIsDragCopyable(true);
        sample->show();
    }
}
