#include "toolkit/controls/KTShownTextDelegate.h"

#include "toolkit/controls/KTShownText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

KTShownTextDelegate::KTShownTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

qreal KTShownTextDelegate::shownWidth(const QStyleOptionViewItem& option)
{
    const QRect item = option.rect;
    QRect visible = item;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        visible &= view->viewport()->rect();
    if (visible.isEmpty())
        return 0;
    // The text starts at the item's left edge (at its right one right to left) and is elided to
    // the item's width: what shows reaches from there to the far visible edge.
    if (option.direction == Qt::RightToLeft)
        return item.right() - visible.left() + 1;
    return visible.right() - item.left() + 1;
}

namespace {

// The lines an item's rectangle shows, a line cut by its bottom edge included.
int linesShown(const QStyleOptionViewItem& option)
{
    const qreal lineHeight = std::max<qreal>(1, option.fontMetrics.lineSpacing());
    return std::max(1, int(std::ceil(option.rect.height() / lineHeight)));
}

bool wraps(const QStyleOptionViewItem& option)
{
    return option.features & QStyleOptionViewItem::WrapText;
}

}  // namespace

void KTShownTextDelegate::drawItem(QPainter* painter, QStyleOptionViewItem filled)
{
    if (!filled.text.isEmpty())
        filled.text = KTShownText::cut(filled.text, shownWidth(filled), linesShown(filled), wraps(filled));
    const QWidget* widget = filled.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &filled, painter, widget);
}

void KTShownTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem filled = option;
    initStyleOption(&filled, index);
    drawItem(painter, filled);
}

QSize KTShownTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant hint = index.data(Qt::SizeHintRole);
    if (hint.isValid())
        return hint.value<QSize>();
    QStyleOptionViewItem filled = option;
    initStyleOption(&filled, index);
    if (!filled.text.isEmpty()) {
        // A wrapped item is as wide as its rectangle; an unwrapped one as its widest line.
        const qreal width = wraps(filled) && filled.rect.isValid() ? filled.rect.width() : KTShownText::kWidest;
        filled.text = KTShownText::cut(filled.text, width, 1);
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &filled, QSize(), widget);
    size.setWidth(std::min(size.width(), int(KTShownText::kWidest)));
    return size;
}

QString KTShownTextDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.typeId() == QMetaType::QString && value.toString().size() > KTShownText::kEditorText)
        return QStyledItemDelegate::displayText(KTShownText::start(value.toString(), KTShownText::kEditorText), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

void KTShownTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    const QVariant value = index.data(Qt::EditRole);
    if (field && value.typeId() == QMetaType::QString) {
        KTShownText::showInEditor(field, value.toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void KTShownTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (!KTShownText::holdsWhole(editor))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}
