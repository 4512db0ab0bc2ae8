#include "platform/KTPlainLabels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace KTPlainLabels {

namespace {

// A label is polished before anything measures or draws it (its size hints ask for it first),
// and a tooltip's label is polished before it is given its text: turned plain then, its text is
// never read as markup.
class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        return false;
    }
};

}  // namespace

void install()
{
    static QPointer<QObject> guard;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || guard)
        return;
    guard = new Guard(app);
    app->installEventFilter(guard);
}

}  // namespace KTPlainLabels
