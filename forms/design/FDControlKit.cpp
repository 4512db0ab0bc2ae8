#include "forms/design/FDControlKit.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/FDSerializationServices.h"
#include "platform/KTDict.h"

#include <QLineEdit>
#include <QRect>
#include <QVariant>

namespace {
const char* kClassProperty = "fdClassName";
}

QWidget* FDControlKit::controlFromData(const QByteArray& data)
{
    const QVariant object = FDControlArchiver::unarchiveControl(data);
    if (object.typeId() != qMetaTypeId<KTDict>())
        return nullptr;
    const KTDict d = object.value<KTDict>();
    if (d.string(QStringLiteral("Class")).isEmpty())
        return nullptr;
    QWidget* w = makeTextField(FDSerializationServices::unserializeRect(d.string(QStringLiteral("Frame"))).toRect(),
                               d.string(QStringLiteral("String Value")));
    w->setProperty(kClassProperty, d.string(QStringLiteral("Class")));
    return w;
}

QByteArray FDControlKit::dataFromControl(const QWidget* control)
{
    if (!control)
        return QByteArray();
    KTDict d = KTDict::make();
    d.set(QStringLiteral("Class"), className(control));
    d.set(QStringLiteral("Frame"), FDSerializationServices::serializeRect(control->geometry()));
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        d.set(QStringLiteral("String Value"), edit->text());
    return FDControlArchiver::archiveControl(d);
}

QString FDControlKit::className(const QWidget* control)
{
    const QString stored = control ? control->property(kClassProperty).toString() : QString();
    return stored.isEmpty() ? QStringLiteral("NSTextField") : stored;
}

FDControlKit::ControlSize FDControlKit::controlSize(const QWidget*) { return Regular; }

QWidget* FDControlKit::makeTextField(const QRect& frame, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setGeometry(frame);
    edit->setProperty(kClassProperty, QStringLiteral("NSTextField"));
    return edit;
}
