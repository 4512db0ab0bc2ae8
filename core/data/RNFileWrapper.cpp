/*
 * Captures a file as a value and turns that value into archive bytes and back. The path
 * constructor reads name, contents and icon once, so later changes to the file do not reach the
 * object. Archiving passes the value to FDControlArchiver inside a QVariant; the encoder and
 * decoder set up in registerArchiving do the field-by-field work and must agree on the keys.
 */
#include "core/data/RNFileWrapper.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/NSData_Uncached.h"
#include "platform/KTKeyedArchive.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <mutex>

RNFileWrapper::RNFileWrapper(const QString& path)
    : name_(QFileInfo(path).fileName())
    , path_(path)
    , data_(NSData_Uncached::dataWithUncachedContentsOfFile(path).value_or(QByteArray()))
{
    setIcon(iconForFile(path));
}

void RNFileWrapper::setIcon(const QImage& icon)
{
    // One fixed format also matters for operator==, because QImages of different formats compare
    // unequal even when their pixels look alike.
    icon_ = icon.isNull() ? QImage() : icon.convertToFormat(QImage::Format_ARGB32);
}

QImage RNFileWrapper::iconForFile(const QString& path)
{
    // QPixmap needs a QGuiApplication. Under a plain QCoreApplication, or with no application
    // object, the cast gives null and the icon stays empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QImage();
    QFileIconProvider provider;
    const QIcon icon = provider.icon(QFileInfo(path));
    return icon.isNull() ? QImage() : icon.pixmap(64, 64).toImage();
}

QByteArray RNFileWrapper::archivedData() const
{
    return FDControlArchiver::archiveControl(QVariant::fromValue(*this));
}

std::optional<RNFileWrapper> RNFileWrapper::wrapperWithArchivedData(const QByteArray& bytes)
{
    const QVariant v = FDControlArchiver::unarchiveControl(bytes);
    // Without this check, value() could yield a default-constructed wrapper, which a caller could
    // not tell from a real empty one.
    if (v.metaType().id() != qMetaTypeId<RNFileWrapper>())
        return std::nullopt;
    return v.value<RNFileWrapper>();
}

bool RNFileWrapper::operator==(const RNFileWrapper& o) const
{
    return name_ == o.name_ && path_ == o.path_ && data_ == o.data_ && icon_ == o.icon_;
}

void RNFileWrapper::registerArchiving()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KTKeyedArchive::registerClass(
            qMetaTypeId<RNFileWrapper>(), QStringLiteral("RNFileWrapper"), {},
            [](const QVariant& v, KTKeyedEncoder& e) {
                const RNFileWrapper w = v.value<RNFileWrapper>();
                e.encodeObject(QStringLiteral("name"), w.name());
                e.encodeObject(QStringLiteral("path"), w.path());
                e.encodeObject(QStringLiteral("icon"), w.icon().isNull() ? QVariant() : QVariant(w.icon()));
                e.encodeObject(QStringLiteral("data"), w.data());
            },
            [](KTKeyedDecoder& d) -> QVariant {
                RNFileWrapper w;
                const QVariant name = d.decodeObject(QStringLiteral("name"));
                const QVariant path = d.decodeObject(QStringLiteral("path"));
                const QVariant icon = d.decodeObject(QStringLiteral("icon"));
                const QVariant data = d.decodeObject(QStringLiteral("data"));
                auto wrong = [](const QVariant& v, QMetaType::Type t) {
                    // An invalid value passes and later reads as empty; only a valid one of
                    // another type is refused.
                    return v.isValid() && v.typeId() != t;
                };
                // Checked before the setters because toString() and toByteArray() convert
                // silently: the number 5 would become the text "5".
                if (wrong(name, QMetaType::QString) || wrong(path, QMetaType::QString)
                    || wrong(icon, QMetaType::QImage) || wrong(data, QMetaType::QByteArray)) {
                    d.fail(QStringLiteral("a field of the wrong kind"));
                    return QVariant();
                }
                w.setName(name.toString());
                w.setPath(path.toString());
                w.setIcon(icon.value<QImage>());
                w.setData(data.toByteArray());
                return QVariant::fromValue(w);
            });
    });
}
