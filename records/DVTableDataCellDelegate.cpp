#include "records/DVTableDataCellDelegate.h"

#include "records/DVTableDataSource.h"
#include "platform/KTEnvironment.h"
#include "toolkit/controls/KTShownText.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace {

QString typeOf(const QModelIndex& index)
{
    return index.data(DVTableDataCellDelegate::TypeRole).toString();
}

// Option titles of an Options column (the model gives them under this role).
constexpr int kOptionsRole = Qt::UserRole + 2;

// The cell a Date or Number editor edits (other editors carry none): what is typed there is
// checked before the editor lets go.
constexpr const char* kDateCell = "ktDateCell";

// An Options cell's editor: the pop-up of choices it opens (on the pop-up's list window), and
// whether a choice was made from it.
constexpr const char* kOptionsEditor = "ktOptionsEditor";
constexpr const char* kChosen = "ktChosen";

// The record an editor opened on, and its field: what it commits goes there, whatever the
// rows read meanwhile show at the editor's position.
constexpr const char* kRecord = "ktRecord";
constexpr const char* kField = "ktField";

DVTableDataSource* sourceOf(const QAbstractItemModel* model)
{
    return dynamic_cast<DVTableDataSource*>(const_cast<QAbstractItemModel*>(model));
}

// Hands an editor's value to the record it opened on (by position only where the model keeps
// no records).
void commit(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index, const QVariant& value)
{
    const QVariant record = editor->property(kRecord);
    if (DVTableDataSource* source = sourceOf(model); source && record.isValid()) {
        if (record.toLongLong() >= 0)
            source->setObjectValueOfRecord(value, editor->property(kField).toString(), record.toLongLong());
        return;
    }
    model->setData(index, value, Qt::EditRole);
}

}  // namespace

DVTableDataCellDelegate::DVTableDataCellDelegate(QObject* parent) : KTShownTextDelegate(parent) {}

void DVTableDataCellDelegate::drawBackgroundOnly(QPainter* p, const QStyleOptionViewItem& filled)
{
    // The style draws the item as the option says: without its text (the base paint would
    // read the text from the model again and draw it under what the cell draws itself).
    QStyleOptionViewItem o = filled;
    o.text.clear();
    o.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
}

QRect DVTableDataCellDelegate::checkBoxRect(const QRect& cell)
{
    const int side = qMin(12, cell.height() - 4);
    return QRect(cell.x() + 4, cell.y() + (cell.height() - side) / 2, side, side);
}

void DVTableDataCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString type = typeOf(index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColour = selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text);

    if (type == QLatin1String("Yes/No")) {
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        if (selected)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, option.widget);
        QStyleOptionButton box;
        box.rect = checkBoxRect(r);
        box.state = QStyle::State_Enabled | (index.data(Qt::EditRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        box.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, option.widget);
        return;
    }
    if (type == QLatin1String("List")) {
        drawBackgroundOnly(p, opt);
        const QStringList tokens = index.data(Qt::EditRole).toStringList();
        p->save();
        p->setClipRect(r, Qt::IntersectClip);  // a long list ends at the cell's edge
        p->setRenderHint(QPainter::Antialiasing);
        QFont font = option.font;
        if (font.pointSizeF() > 2)
            font.setPointSizeF(font.pointSizeF() - 1);
        p->setFont(font);
        const QFontMetricsF fm = p->fontMetrics();
        const qreal shownRight = r.x() + shownWidth(option);
        qreal x = r.x() + 3;
        for (const QString& whole : tokens) {
            if (x > r.right() || x > shownRight)
                break;
            const QString token = KTShownText::cut(whole, shownRight - x - 6);
            const qreal w = fm.horizontalAdvance(token) + 12;
            const QRectF pill(x, r.y() + 2.5, w, r.height() - 5);
            QPainterPath path;
            path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            p->fillPath(path, QColor::fromRgbF(0.87f, 0.91f, 0.98f));
            p->setPen(QColor::fromRgbF(0.64f, 0.74f, 0.93f));
            p->drawPath(path);
            p->setPen(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
            p->drawText(pill, Qt::AlignCenter, token);
            x += w + 3;
        }
        p->restore();
        return;
    }
    if (type == QLatin1String("Relationship")) {
        drawBackgroundOnly(p, opt);
        QStyleOptionButton button;
        button.rect = QRect(r.x() + 3, r.y() + 2, qMin(38, r.width() - 6), r.height() - 4);
        button.text = QStringLiteral("Edit");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = option.palette;
        QFont font = option.font;
        font.setPointSizeF(9);
        p->save();
        p->setFont(font);
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, p, option.widget);
        p->restore();
        return;
    }
    if (type == QLatin1String("Options")) {
        drawItem(p, opt);
        // The pop-up arrows at the right edge.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(textColour);
        const qreal cx = r.right() - 7, cy = r.center().y() + 0.5;
        QPainterPath up, down;
        up.moveTo(cx - 3, cy - 1.5);
        up.lineTo(cx + 3, cy - 1.5);
        up.lineTo(cx, cy - 5);
        down.moveTo(cx - 3, cy + 1.5);
        down.lineTo(cx + 3, cy + 1.5);
        down.lineTo(cx, cy + 5);
        p->drawPath(up);
        p->drawPath(down);
        p->restore();
        return;
    }
    if (type == QLatin1String("Number"))
        opt.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    drawItem(p, opt);
}

QWidget* DVTableDataCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = makeEditor(parent, option, index);
    if (DVTableDataSource* source = sourceOf(index.model())) {
        editor->setProperty(kRecord, source->recordIdAt(index.row()));
        editor->setProperty(kField, index.model()->headerData(index.column(), Qt::Horizontal, Qt::UserRole));
    }
    return editor;
}

QWidget* DVTableDataCellDelegate::makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString type = typeOf(index);
    if (type == QLatin1String("Options")) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("optionsEditor"));
        box->addItems(index.data(kOptionsRole).toStringList());
        // A choice from the pop-up (mouse, or arrows and Return) is the cell's new value at once.
        auto* self = const_cast<DVTableDataCellDelegate*>(this);
        connect(box, &QComboBox::activated, self, [self, box](int) {
            box->setProperty(kChosen, true);
            emit self->commitData(box);
            emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
        });
        // The pop-up closed without a choice (Escape, a click beside it): the edit ends with the
        // stored value, and the keys go back to the grid (the pop-up button left with the focus
        // would take an arrow for a choice and write it).
        QWidget* list = box->view()->window();
        list->setProperty(kOptionsEditor, QVariant::fromValue(static_cast<QObject*>(box)));  // the list is the box's child
        list->installEventFilter(self);
        return box;
    }
    auto* field = new QLineEdit(parent);
    field->setObjectName(type == QLatin1String("List") ? QStringLiteral("tokenEditor") : QStringLiteral("cellEditor"));
    field->setFrame(false);
    if (type == QLatin1String("Date") || type == QLatin1String("Number"))
        field->setProperty(kDateCell, QVariant::fromValue(QPersistentModelIndex(index)));
    Q_UNUSED(option);
    return field;
}

void DVTableDataCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString type = typeOf(index);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentIndex(index.data(Qt::EditRole).isValid() ? index.data(Qt::EditRole).toInt() : -1);
        return;
    }
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field)
        return;
    if (type == QLatin1String("List"))
        KTShownText::showInEditor(field, index.data(Qt::EditRole).toStringList().join(QStringLiteral(", ")));
    else
        KTShownText::showInEditor(field, index.data(Qt::DisplayRole).toString());
    field->selectAll();
    field->setModified(false);  // what the cell shows is no edit: it is never written back
}

void DVTableDataCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString type = typeOf(index);
    // An editor writes only what the person changed in it: one that opened and closed again
    // (Return, Tab, a click elsewhere, the tab left) leaves the stored value as it is, also
    // where the text it shows would read back otherwise (an empty number, a date shown
    // without its seconds, a number rounded by its format).
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->property(kChosen).toBool() && box->currentIndex() >= 0)
            commit(box, model, index, box->currentIndex());
        return;
    }
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field || !field->isModified() || !KTShownText::holdsWhole(field))
        return;  // an editor showing the start of a longer text writes nothing
    if (type == QLatin1String("List")) {
        QStringList tokens;
        for (const QString& t : field->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!t.trimmed().isEmpty())
                tokens << t.trimmed();
        commit(field, model, index, tokens);
        return;
    }
    commit(field, model, index, field->text());
}

void DVTableDataCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool DVTableDataCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index)
{
    // A click on the box of a Yes/No cell writes the other value.
    if (event->type() == QEvent::MouseButtonRelease && typeOf(index) == QLatin1String("Yes/No")
        && (index.flags() & Qt::ItemIsEditable)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && checkBoxRect(option.rect).adjusted(-2, -2, 2, 2).contains(mouse->position().toPoint())) {
            model->setData(index, index.data(Qt::EditRole).toBool() ? 0 : 1, Qt::EditRole);
            return true;
        }
    }
    // A click on the Edit button of a Relationship cell opens the linked rows.
    if (event->type() == QEvent::MouseButtonRelease && typeOf(index) == QLatin1String("Relationship")) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect& r = option.rect;
        const QRect button(r.x() + 3, r.y() + 2, qMin(38, r.width() - 6), r.height() - 4);
        if (mouse->button() == Qt::LeftButton && button.contains(mouse->position().toPoint())) {
            model->setData(index, QVariant(), Qt::EditRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool DVTableDataCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (const QVariant options = object->property(kOptionsEditor); options.isValid()) {
        // The list of an Options cell's pop-up (no editor: the delegate's handling of editors'
        // keys and focus is not for it).
        const QPointer<QComboBox> box = qobject_cast<QComboBox*>(options.value<QObject*>());
        if (box && event->type() == QEvent::Hide) {
            // A choice is taken after the list hides: the end is settled once it had its turn.
            QTimer::singleShot(0, this, [this, box] {
                if (box && box->isVisible() && !box->property(kChosen).toBool() && !box->view()->isVisible())
                    emit closeEditor(box, QAbstractItemDelegate::RevertModelCache);
            });
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
        auto* field = qobject_cast<QLineEdit*>(object);
        const QPersistentModelIndex cell = field ? field->property(kDateCell).value<QPersistentModelIndex>()
                                                 : QPersistentModelIndex();
        if (ends && cell.isValid() && KTShownText::holdsWhole(field)) {
            DVTableDataSource* source = sourceOf(cell.model());
            const QString identifier = cell.model()->headerData(cell.column(), Qt::Horizontal, Qt::UserRole).toString();
            if (source && !source->acceptsTypedText(identifier, field->text())) {
                KTEnvironment::beep();
                source->sayWhatColumnTakes(identifier, field);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
