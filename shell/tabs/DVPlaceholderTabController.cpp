/*
 * Builds a grey notice view, a heading above a note, in two forms that share fill(). The
 * constructor makes a separate view that points back to its controller, while
 * makeSelfControlledView() makes one object that plays both parts.
 */
#include "shell/tabs/DVPlaceholderTabController.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

class SelfControlledView : public DVIdentifiedView, public DVTabController {
public:
    DVIdentifiedView* view() override { return this; }
};

void fill(DVIdentifiedView* view, const QString& tabType, const QString& title)
{
    view->setIdentifier(tabType);
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.91f, 0.91f, 0.91f));
    view->setPalette(pal);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    // An empty title falls back to the tab type: type "Report" without a title is headed "Report".
    auto* heading = new QLabel(title.isEmpty() ? tabType : title, view);
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QStringLiteral("The %1 view is not available in this version of Kelto.").arg(tabType), view);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: #555"));
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch();
}

}  // namespace

DVPlaceholderTabController::DVPlaceholderTabController(const QString& tabType, const QString& title)
    : view_(new DVIdentifiedView)
{
    fill(view_, tabType, title);
    view_->setController(this);
}

DVPlaceholderTabController::~DVPlaceholderTabController()
{
    // Once the view has adopted this controller it is an ancestor and is left alone; a view
    // already gone reads as null here.
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

DVIdentifiedView* DVPlaceholderTabController::view()
{
    return view_;
}

DVIdentifiedView* DVPlaceholderTabController::makeSelfControlledView(const QString& tabType, const QString& title)
{
    auto* view = new SelfControlledView;
    fill(view, tabType, title);
    // DVIdentifiedView skips a controller equal to itself when adopting and deleting, so this
    // self-reference never leads to a double delete.
    view->setController(view);
    return view;
}
