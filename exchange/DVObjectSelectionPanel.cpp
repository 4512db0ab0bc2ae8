/*
 * Lets the user tick objects of five kinds and keeps the ticked records in one dictionary, a list
 * for each kind. Selecting a kind rebuilds the object list from the document and sets its check
 * boxes from the dictionary; a click on a box goes through setChecked, which changes the
 * dictionary. Next sends the dictionary out, Cancel sends only the signal. A flag shared by the
 * rebuild and setChecked keeps boxes set by code from counting as clicks.
 */
#include "exchange/DVObjectSelectionPanel.h"

#include "platform/KTImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// The position is the kind's index throughout: the row in the source list, the case in
// arrayWithIndex and, through stringWithIndex, the key in the selection. A change of order or
// number must be made in all of them.
const char* const kKinds[] = {"Tables", "Queries", "Forms", "Reports", "Scripts"};
}

DVObjectSelectionPanel::DVObjectSelectionPanel(KTDocumentServices* document, QWidget* parent)
    : QWidget(parent)
    , document_(document)
    , objects_(KTDict::make())
{
    setObjectName(QStringLiteral("objectSelectionPanel"));
    for (const char* kind : kKinds)
        objects_.set(QLatin1String(kind), KTList::make());
    objects_.set(QStringLiteral("Relationships"), document ? QVariant::fromValue(document->relationships()) : QVariant());

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Choose the objects that go into the template:"), this);
    layout->addWidget(title);
    auto* split = new QSplitter(this);
    sourceList_ = new QListWidget(split);
    sourceList_->setObjectName(QStringLiteral("sourceList"));
    for (int i = 0; i < 5; ++i) {
        auto* item = new QListWidgetItem(stringWithIndex(i), sourceList_);
        item->setIcon(KTImage::icon(stringWithIndex(i) + QStringLiteral(" small")));
    }
    mainList_ = new QListWidget(split);
    mainList_->setObjectName(QStringLiteral("mainList"));
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    okButton_ = new QPushButton(QStringLiteral("Next"), this);
    okButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);

    connect(sourceList_, &QListWidget::itemSelectionChanged, this, [this] { reloadObjects(); });
    // itemChanged also comes when code sets a box or a flag of an item, so only changes made while
    // reloading_ is off are taken as the user's.
    connect(mainList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!reloading_)
            setChecked(mainList_->row(item), item->checkState() == Qt::Checked);
    });
    connect(okButton_, &QPushButton::clicked, this, [this] { emit selectionAccepted(objects_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { emit selectionCancelled(); });
}

QString DVObjectSelectionPanel::stringWithIndex(int kind)
{
    return kind >= 0 && kind < 5 ? QLatin1String(kKinds[kind]) : QString();
}

KTList DVObjectSelectionPanel::arrayWithIndex(int kind) const
{
    if (!document_)
        return KTList();
    switch (kind) {
    case 0: return document_->tables();
    case 1: return document_->queries();
    case 2: return document_->forms();
    case 3: return document_->reports();
    case 4: return document_->scripts();
    default: return KTList();
    }
}

int DVObjectSelectionPanel::selectedKind() const
{
    const QList<QListWidgetItem*> selected = sourceList_->selectedItems();
    return selected.isEmpty() ? -1 : sourceList_->row(selected.first());
}

void DVObjectSelectionPanel::reloadObjects()
{
    reloading_ = true;
    mainList_->clear();
    const int kind = selectedKind();
    const KTList records = arrayWithIndex(kind);
    const KTList chosen = objects_.list(stringWithIndex(kind));
    for (const KTDict& record : records.dicts()) {
        auto* item = new QListWidgetItem(record.string(QStringLiteral("Name")), mainList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        bool on = false;
        // A record counts as ticked when it equals one in the kind's list, so ticks are found
        // again after the items were cleared and rebuilt.
        for (const KTDict& c : chosen.dicts())
            on = on || c == record;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    reloading_ = false;
}

void DVObjectSelectionPanel::setChecked(int row, bool checked)
{
    const int kind = selectedKind();
    // The row is used as an index into the document's list, read afresh here. That holds because
    // reloadObjects adds one item for each record, in order; a row past the end is ignored.
    const KTList records = arrayWithIndex(kind);
    if (kind < 0 || row < 0 || row >= records.count())
        return;
    const KTDict record = records.dictAt(row);
    KTList chosen = objects_.list(stringWithIndex(kind));
    int at = -1;
    for (int i = 0; i < chosen.count() && at < 0; ++i)
        if (chosen.dictAt(i) == record)
            at = i;
    // Ticking a record already in the list, or clearing one that is not, changes nothing, so a
    // record ticked twice is held once.
    if (checked && at < 0)
        chosen.append(record);
    else if (!checked && at >= 0)
        chosen.removeAt(at);
    // When the call did not come from a click, the box must follow. The flag stops the resulting
    // itemChanged from calling back into this method.
    if (QListWidgetItem* item = mainList_->item(row)) {
        reloading_ = true;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        reloading_ = false;
    }
}
