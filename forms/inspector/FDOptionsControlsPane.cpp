#include "forms/inspector/FDOptionsControlsPane.h"

#include "forms/controls/FDShapeControl.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"

#include <QPointer>

namespace {

FDShapeControl* shape(int type, const QRect& frame, const QColor& fill)
{
    auto* s = new FDShapeControl;
    s->setShapeType(type);
    s->setFillColor(fill);
    s->setGeometry(frame);
    return s;
}

}  // namespace

FDOptionsControlsPane::FDOptionsControlsPane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FDOptionsControlsPane"));
    for (QWidget*& page : pages_) {
        page = new QWidget(this);
        page->hide();
    }
    addPrototype(Text, FDControlKit::makeTextField(QRect(12, 12, 180, 22), tr("Text")));
    addPrototype(Shapes, shape(FDShapeControl::Rectangle, QRect(12, 12, 80, 50), Qt::white));
    addPrototype(Shapes, shape(FDShapeControl::Oval, QRect(110, 12, 80, 50), QColor(0xdd, 0xe6, 0xf5)));
    addPrototype(Shapes, shape(FDShapeControl::Square, QRect(12, 80, 50, 50), QColor(0xf5, 0xf0, 0xdd)));
    addPrototype(Shapes, shape(FDShapeControl::Circle, QRect(110, 80, 50, 50), QColor(0xe0, 0xf2, 0xe0)));
    setMinimumHeight(150);
    resize(215, 150);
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
        const QRect r = prototype->geometry().adjusted(-4, -4, 4, 4);
        FDControl* sample = FDControl::fdcontrolFromControl(copy, this, false);
        sample->setParent(this);
        sample->setFrameExcludingLabel(r);
        sample->setIsDragCopyable(true);
        sample->show();
    }
}
