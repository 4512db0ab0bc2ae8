/*
 * Shows the selected relationship of the diagram and lets the user change its ends and its kind.
 * selectRelationship() fills the controls from a line, or shows the hint without one. The actions
 * work the other way: they check a choice against the table's fields and the other lines, write it
 * into the line and call changed() to tell the diagram. A refused choice is undone by filling the
 * selector from the line again. setDatabase() has to run before the path selectors can report to
 * the pane.
 */
#include "design/DVRelationshipsOptionsPane.h"

#include "core/data/KTDatabase.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsLine.h"
#include "design/DVRelationshipsView.h"
#include "platform/KTImage.h"
#include "shell/bars/DVPathSelector.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order fixes the button numbers that showKind() and x_to_y() work with: 0 one-to-one, 1
// one-to-many, 2 many-to-one, 3 many-to-many.
const QStringList kFourSegments{QStringLiteral("RelXY_OneToOne"), QStringLiteral("RelXY_OneToMany"),
                                QStringLiteral("RelXY_ManyToOne"), QStringLiteral("RelXY_ManyToMany")};
// For a line that ends in its table; here the button numbers 0 and 1 are also the kinds.
const QStringList kTwoSegments{QStringLiteral("RelXY_NoneToOne"), QStringLiteral("RelXY_NoneToMany")};

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

DVRelationshipsOptionsPane::DVRelationshipsOptionsPane(DVRelationshipsView* diagram)
    : QWidget(diagram)
    , diagram_(diagram)
{
    setObjectName(QStringLiteral("options"));
    // Groups the editing controls, so that one call shows or hides them all in exchange for the
    // hint.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 10, 12);
    outer->addWidget(content_);
    // While no line is shown the pane says what it is for and how a line is made, instead of
    // standing empty.
    hint_ = new QLabel(tr("No relationship selected.\n\nClick a line to edit its relationship here.\n\n"
                          "To make one, drag from a field of one table to a field of another table, or to "
                          "its title. The boxes list the fields of the type Relationship."),
                       this);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setWordWrap(true);
    {
        QPalette pal = hint_->palette();
        pal.setColor(QPalette::WindowText, QColor(96, 96, 96));
        hint_->setPalette(pal);
    }
    outer->addWidget(hint_);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption(tr("From"), content_));
    startField_ = new DVPathSelector(content_);
    startField_->setObjectName(QStringLiteral("startField"));
    startField_->setMinimumHeight(24);
    layout->addWidget(startField_);
    layout->addSpacing(8);
    layout->addWidget(caption(tr("To"), content_));
    endField_ = new DVPathSelector(content_);
    endField_->setObjectName(QStringLiteral("endField"));
    endField_->setMinimumHeight(24);
    layout->addWidget(endField_);
    inverse_ = new QCheckBox(tr("Ends in the table"), content_);
    inverse_->setObjectName(QStringLiteral("inverse"));
    // The clicked signal comes from the user and not from setChecked(), so filling the pane does
    // not run inverse().
    connect(inverse_, &QCheckBox::clicked, this, [this](bool on) { inverse(on); });
    layout->addWidget(inverse_);
    layout->addSpacing(8);
    layout->addWidget(caption(tr("Kind"), content_));
    x_to_y_ = new QWidget(content_);
    x_to_y_->setObjectName(QStringLiteral("x_to_y"));
    x_to_y_->setFixedHeight(kSegmentWidth + 2);
    auto* row = new QHBoxLayout(x_to_y_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretch stays last: setSegments() inserts its buttons in front of it, which keeps them
    // at the left.
    row->addStretch(1);
    layout->addWidget(x_to_y_);
    content_->hide();
}

DVRelationshipsOptionsPane::~DVRelationshipsOptionsPane() = default;

void DVRelationshipsOptionsPane::setDatabase(KTDatabase* database)
{
    database_ = database;
    // Both selectors are tied to this pane by the name of the action, one for each end of the
    // line.
    startField_->setTarget(this);
    startField_->setAction("startFieldAction");
    endField_->setTarget(this);
    endField_->setAction("endFieldAction");
}

void DVRelationshipsOptionsPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    painter.setPen(QColor::fromRgbF(0.65f, 0.65f, 0.65f));
    painter.drawLine(QPointF(0, 0), QPointF(0, height()));
}

QStringList DVRelationshipsOptionsPane::relationshipFields(const QString& table) const
{
    return database_ ? database_->relationshipNamesForTable(table) : QStringList();
}

DVRelationshipsLine* DVRelationshipsOptionsPane::selectedLine() const
{
    return diagram_ ? diagram_->selectedLine() : nullptr;
}

// Level 0 of the selector holds the tables and level 1 the fields of the chosen table; the actions
// receive the same numbers as menuIndex. Also used to undo a refused choice, so it must read from
// the line and never change it.
void DVRelationshipsOptionsPane::fillStart(DVRelationshipsLine* line)
{
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    startField_->setOptions(tables, 0);
    startField_->setSelectedTitle(line->startTable(), 0);
    startField_->setOptions(relationshipFields(line->startTable()), 1);
    startField_->setSelectedTitle(line->startField(), 1);
}

void DVRelationshipsOptionsPane::fillEnd(DVRelationshipsLine* line)
{
    const QStringList tables = database_ ? database_->tablesList() : QStringList();
    endField_->setOptions(tables, 0);
    endField_->setSelectedTitle(line->endTable(), 0);
    if (line->endsInTable()) {
        // There is no field to choose for such a line, so level 1 gets no list at all.
        endField_->setOptions(std::nullopt, 1);
        inverse_->setChecked(true);
    } else {
        endField_->setOptions(relationshipFields(line->endTable()), 1);
        endField_->setSelectedTitle(line->endField(), 1);
        inverse_->setChecked(false);
    }
}

void DVRelationshipsOptionsPane::setSegments(bool endsInTable)
{
    const QStringList& images = endsInTable ? kTwoSegments : kFourSegments;
    // The two sets have 4 and 2 images, so the count alone tells which one is up. Two sets of
    // equal length would break this test.
    if (segments_.size() == images.size())
        return;
    // The buttons are destroyed at once, so this must not be called from the click handler of one
    // of them.
    qDeleteAll(segments_);
    segments_.clear();
    // The constructor gives this widget a QHBoxLayout, which the cast relies on.
    auto* row = static_cast<QHBoxLayout*>(x_to_y_->layout());
    for (int i = 0; i < images.size(); ++i) {
        auto* button = new QToolButton(x_to_y_);
        button->setCheckable(true);
        button->setFixedSize(kSegmentWidth, 23);
        button->setIcon(KTImage::icon(images.at(i)));
        button->setIconSize(QSize(21, 15));
        button->setToolTip(QString(images.at(i)).remove(QStringLiteral("RelXY_")));
        // Kept on the button so that segmentImage() can tell which picture it shows.
        button->setProperty("image", images.at(i));
        connect(button, &QToolButton::clicked, this, [this, i] { x_to_y(i); });
        row->insertWidget(i, button);
        segments_.append(button);
    }
}

void DVRelationshipsOptionsPane::showKind(int kind)
{
    // Many-to-many is kind 2 but button 3, because button 2, many-to-one, has no kind of its own.
    // Kind -1 matches no button, and kind 2 matches none while only two are shown.
    const int segment = kind > 1 ? kind + 1 : kind;
    // The buttons are in no exclusive group, so each one is set here and the others are cleared.
    for (int i = 0; i < segments_.size(); ++i)
        segments_.at(i)->setChecked(i == segment);
}

int DVRelationshipsOptionsPane::selectedSegment() const
{
    for (int i = 0; i < segments_.size(); ++i)
        if (segments_.at(i)->isChecked())
            return i;
    return -1;
}

QString DVRelationshipsOptionsPane::segmentImage(int segment) const
{
    return segment >= 0 && segment < segments_.size() ? segments_.at(segment)->property("image").toString() : QString();
}

void DVRelationshipsOptionsPane::selectRelationship(DVRelationshipsLine* line)
{
    // Only the pointer is kept, and inverse() uses it later, so another line or null must be
    // selected before this line is destroyed.
    rel_ = line;
    hint_->setVisible(!line);
    if (!line) {
        content_->hide();
        return;
    }
    content_->show();
    fillStart(line);
    fillEnd(line);
    // The right set of buttons has to be in place before showKind() can check one of them.
    setSegments(line->endsInTable());
    showKind(line->kind());
}

void DVRelationshipsOptionsPane::changed()
{
    if (diagram_)
        diagram_->diagramDidChange();
    startField_->update();
    endField_->update();
}

// Menu 0 means a new table, for which the first free field is taken; otherwise the user picked a
// field, which must belong to the table and be free. Nothing is written to the line until the
// choice has passed.
void DVRelationshipsOptionsPane::startFieldAction(QObject*, int menuIndex)
{
    DVRelationshipsLine* line = selectedLine();
    if (!line || !diagram_)
        return;
    const QString table = startField_->selectedTitleAtIndex(0);
    const QStringList fields = relationshipFields(table);
    // A field is free when no other line uses it and it is not this line's own end.
    auto isFree = [&](const QString& field) {
        return !diagram_->fieldIsUsed(table, field, line)
            && (line->endsInTable() || line->endTable() != table || line->endField() != field);
    };
    QString field;
    // With the fields A, B and C, and A used by another line, choosing the table selects B.
    if (menuIndex == 0) {
        for (const QString& f : fields)
            if (isFree(f)) {
                field = f;
                break;
            }
    } else {
        field = startField_->selectedTitleAtIndex(1);
        if (!fields.contains(field) || !isFree(field))
            field.clear();
    }
    if (fields.isEmpty() || field.isEmpty()) {
        // A table without a free relationship field cannot start the line: the choice is undone.
        fillStart(line);
        // The beep is for a table whose fields are taken; a table without relationship fields is
        // undone silently.
        if (!fields.isEmpty())
            QApplication::beep();
        return;
    }
    // The list still belongs to the old table, so it is replaced before a field of the new one is
    // selected.
    if (menuIndex == 0)
        startField_->setOptions(fields, 1);
    startField_->setSelectedTitle(field, 1);
    line->setStartTable(table);
    line->setStartField(field);
    // The box has to change with the table, as startFieldIndex() looks the field up in it. With
    // the old box the row would be wrong or -1.
    line->setStartBox(diagram_->firstBoxOfTable(table));
    changed();
}

// Follows startFieldAction(), except that a new table with no field to offer is accepted: the line
// then ends in the table itself. Only a wrong choice of field is undone.
void DVRelationshipsOptionsPane::endFieldAction(QObject*, int menuIndex)
{
    DVRelationshipsLine* line = selectedLine();
    if (!line || !diagram_)
        return;
    const QString table = endField_->selectedTitleAtIndex(0);
    const QStringList fields = relationshipFields(table);
    auto isFree = [&](const QString& field) {
        return !diagram_->fieldIsUsed(table, field, line) && (line->startTable() != table || line->startField() != field);
    };
    // The new table is written first, since inverse() works on the line as it stands. inverse()
    // also calls changed(), so the callers return straight away instead of reporting a second
    // time.
    auto endInTable = [&] {
        line->setEndTable(table);
        line->setEndBox(diagram_->firstBoxOfTable(table));
        inverse_->setChecked(true);
        inverse(true);
    };
    if (fields.isEmpty()) {
        endInTable();
        return;
    }
    QString field;
    if (menuIndex == 0) {
        // A line that already ends in its table needs no field: only its table and box change, and
        // it goes on ending in a table.
        if (!line->endsInTable()) {
            for (const QString& f : fields)
                if (isFree(f)) {
                    field = f;
                    break;
                }
            // Every field of the new table is taken: the line ends in that table.
            if (field.isEmpty()) {
                endInTable();
                return;
            }
            // As at the start of the line, the new table's list must be there before its field is
            // selected.
            endField_->setOptions(fields, 1);
            endField_->setSelectedTitle(field, 1);
        }
    } else {
        field = endField_->selectedTitleAtIndex(1);
        if (!fields.contains(field) || !isFree(field)) {
            // Puts the line's present table and field back into the selector, as nothing has been
            // written yet.
            fillEnd(line);
            QApplication::beep();
            return;
        }
    }
    line->setEndTable(table);
    line->setEndBox(diagram_->firstBoxOfTable(table));
    if (!line->endsInTable()) {
        line->setEndField(field);
        // The field was taken from this list, so the index is 0 or more and cannot be mistaken for
        // the -1 of a line that ends in its table.
        line->setEndFieldIndex(int(fields.indexOf(field)));
    }
    changed();
}

// Unlike the other actions, this one works on the line last given to selectRelationship(). It
// brings field list, buttons and kind into line with the result.
void DVRelationshipsOptionsPane::inverse(bool on)
{
    DVRelationshipsLine* line = rel_;
    if (!line)
        return;
    // Switching off can fail when every field of the end table is taken. The answer then is still
    // true, and the next step puts the check mark back.
    const bool ends = line->setEndsInTable(on, database_);
    inverse_->setChecked(ends);
    if (ends) {
        endField_->setOptions(std::nullopt, 1);
        setSegments(true);
        // Only kinds 0 and 1 have a button in the set of two, so many-to-many, or an unrecognised
        // kind, becomes 1.
        if (line->kind() != 0)
            line->setKind(1);
    } else {
        // The line has just been given a field, so the list is filled first and that field is then
        // selected in it.
        endField_->setOptions(relationshipFields(line->endTable()), 1);
        endField_->setSelectedTitle(line->endField(), 1);
        setSegments(false);
    }
    showKind(line->kind());
    changed();
    content_->update();
}

void DVRelationshipsOptionsPane::x_to_y(int segment)
{
    DVRelationshipsLine* line = selectedLine();
    if (!line)
        return;
    if (segment == 0 || segment == 1) {
        line->setKind(segment);
    } else if (segment == 2 && segments_.size() == 4) {
        // Many-to-one is kept as one-to-many seen from the other end. A line from Orders.Customer
        // to Customers.Orders now runs from Customers.Orders to Orders.Customer with kind 1, so
        // both selectors are filled again and button 1 ends up checked.
        line->reverse();
        fillStart(line);
        fillEnd(line);
        line->setKind(1);
    } else if (segment == 3 && segments_.size() == 4) {
        line->setKind(2);
    }
    // The click has already toggled its button. Clicking the checked one would leave none checked,
    // so the state is set again from the line.
    showKind(line->kind());
    changed();
}
