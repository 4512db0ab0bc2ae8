/*
 * Intercepts the drawing of selected item panels and passes it to AllBlue::highlightRow(), after
 * working out which view and row are being painted. Focus frames of item views are dropped, and
 * other elements go to the base style. polish() sets the text colours that suit the highlight.
 */
#include "toolkit/controls/AllBlueStyle.h"

#include "toolkit/controls/AllBlue.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionViewItem>

AllBlueStyle::AllBlueStyle() = default;

AllBlueStyle::AllBlueStyle(QStyle* base) : QProxyStyle(base) {}

void AllBlueStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if ((element == PE_PanelItemViewItem || element == PE_PanelItemViewRow) && option
        && (option->state & State_Selected)) {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        // The view itself decides the focus: the item views paint into their viewport.
        const QWidget* view = widget;
        // The widget may be the view or its viewport, whose parent is the view. Anything else is
        // used as it stands.
        if (const auto* itemView = qobject_cast<const QAbstractItemView*>(widget))
            view = itemView;
        else if (widget && qobject_cast<const QAbstractItemView*>(widget->parentWidget()))
            view = widget->parentWidget();
        QModelIndex index = item ? item->index : QModelIndex();
        // Without a valid index in the option, the item under the centre of the rectangle is used.
        if (!index.isValid()) {
            if (const auto* itemView = qobject_cast<const QAbstractItemView*>(view))
                index = itemView->indexAt(option->rect.center());
        }
        // Only the very first row of the view goes without the line on top.
        const int row = (index.isValid() && index.row() == 0 && !index.parent().isValid()) ? 0 : 1;
        // The number only decides about the line: top-level row 0 passes 0, while the first child
        // of a tree node, also row 0 but with a parent, passes 1.
        AllBlue::highlightRow(*painter, option->rect, row, view);
        // Returning here keeps the base style from painting its own selection over the gradient.
        return;
    }
    // Rows of a table show their selection only, without a focus frame around the current cell.
    if (element == PE_FrameFocusRect && widget
        && (qobject_cast<const QAbstractItemView*>(widget)
            || qobject_cast<const QAbstractItemView*>(widget->parentWidget())))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int AllBlueStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ItemView_ShowDecorationSelected)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AllBlueStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractItemView*>(widget)) {
        // Only the two highlighted text colours change in this copy; the rest of the widget's
        // palette is kept. Black serves inactive windows, where the rows are grey.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
        widget->setPalette(palette);
    }
}
