/*
 * Shows four paths of the selected control in four fields and writes a changed one back. The
 * canvas's content table supplies the names on offer, selectionDidChange() fills the fields from
 * the control's info, and dualSelector() stores the user's choice and registers the change with
 * the canvas.
 */
#include "forms/inspector/DVOptionsDataPane.h"

#include "core/data/KTDatabase.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/DVDualSelectorField.h"

#include <QFormLayout>

DVOptionsDataPane::DVOptionsDataPane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DVOptionsDataPane"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(8, 6, 8, 6);
    form->setVerticalSpacing(4);
    const char* captions[4] = {"Value:", "Enabled:", "Visible:", "Tool Tip:"};
    // The index doubles as the Path value, so the captions, the keys in keyFor() and the enum must
    // keep the same order.
    for (int i = 0; i < 4; ++i) {
        fields_[i] = new DVDualSelectorField(this);
        form->addRow(tr(captions[i]), fields_[i]);
        connect(fields_[i], &DVDualSelectorField::dualSelector, this, &DVOptionsDataPane::dualSelector);
    }
    selectionDidChange({});
}

QString DVOptionsDataPane::keyFor(Path p)
{
    static const char* keys[4] = {"Value Path", "Enabled Path", "Visible Path", "Tooltip Path"};
    return QString::fromLatin1(keys[p]);
}

void DVOptionsDataPane::contentTableDidChange()
{
    const QString table = canvas_ ? canvas_->contentTable() : QString();
    const QStringList names = (database_ && !table.isEmpty()) ? database_->allNamesForTable(table) : QStringList();
    // Refilling puts each pop-up back on "None"; selectionDidChange() has to run afterwards to
    // show the control's paths again.
    for (DVDualSelectorField* f : fields_)
        f->setNames(names);
}

void DVOptionsDataPane::selectionDidChange(const QList<FDControl*>& selection)
{
    const bool one = selection.size() == 1;
    for (int i = 0; i < 4; ++i) {
        if (one) {
            // A missing key becomes the null text, which selects "None".
            const QVariant v = selection.first()->info().value(keyFor(Path(i)));
            fields_[i]->setStringValue(v.isValid() ? v.toString() : QString());
        } else if (fields_[i]->onText()) {
            // Only typed text is cleared here; a pop-up keeps its last choice while disabled.
            fields_[i]->setStringValue(QString());
        }
        fields_[i]->setFieldEnabled(one);
    }
}

void DVOptionsDataPane::dualSelector(DVDualSelectorField* field)
{
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (fields_[i] == field)
            index = i;
    if (index < 0 || !canvas_)
        return;
    const QString key = keyFor(Path(index));
    const QString value = field->stringValue();
    // Taken before the loop, which changes the controls' info; registerChange() needs the state
    // from before.
    const FDCanvas::State before = canvas_->state(canvas_->selection());
    for (FDControl* c : canvas_->selection()) {
        KTDict info = c->info();
        if (!info)
            continue;
        if (value.isNull())
            info.remove(key);
        else
            info.set(key, value);
    }
    canvas_->registerChange(before, field);
}
