#include "shell/tabs/DVIdentifiedView.h"

DVIdentifiedView::DVIdentifiedView(QWidget* parent)
    : QWidget(parent)
{
}

DVIdentifiedView::~DVIdentifiedView() = default;

namespace DVNSIdentifiedView {

QString identifier(const QWidget* view)
{
    if (auto* identified = qobject_cast<const DVIdentifiedView*>(view))
        return identified->identifier();
    return {};
}

void setIdentifier(QWidget* view, const QString& identifier)
{
    if (auto* identified = qobject_cast<DVIdentifiedView*>(view))
        identified->setIdentifier(identifier);
}

}  // namespace DVNSIdentifiedView
