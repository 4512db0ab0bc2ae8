/*
 * Reads go to the QSettings store first and fall back to the in-memory defaults; the typed getters
 * all convert what value() answers. Writes and removals go to the store and then announce the key.
 * One shared instance sits in a static slot that is filled on first use or replaced by useFile().
 */
#include "platform/KTSettings.h"

#include "platform/KTDict.h"

#include <QCoreApplication>

namespace {
std::unique_ptr<KTSettings>& standardSlot()
{
    static std::unique_ptr<KTSettings> slot;
    return slot;
}
}

KTSettings& KTSettings::standard()
{
    auto& slot = standardSlot();
    if (!slot)
        slot = std::make_unique<KTSettings>(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                                        QStringLiteral("Kelto"), QStringLiteral("Kelto")));
    return *slot;
}

void KTSettings::useFile(const QString& path)
{
    // Destroys the object held before, so a reference taken from standard() must not be kept
    // across this call.
    standardSlot() = std::make_unique<KTSettings>(path);
}

KTSettings::KTSettings(const QString& iniPath, QObject* parent)
    : KTSettings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat), parent)
{
}

KTSettings::KTSettings(std::unique_ptr<QSettings> store, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
{
}

void KTSettings::registerDefaults(const QVariantMap& defaults)
{
    // Merges into the earlier defaults: a key registered again takes the newer value, the others
    // stay.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        defaults_.insert(it.key(), it.value());
}

QVariant KTSettings::value(const QString& key) const
{
    // Asks for presence, not content, so a stored false or empty string still wins over the
    // default.
    if (store_->contains(key))
        return store_->value(key);
    return defaults_.value(key);
}

bool KTSettings::hasStoredValue(const QString& key) const { return store_->contains(key); }
QString KTSettings::string(const QString& key) const { return value(key).toString(); }
bool KTSettings::boolValue(const QString& key) const { return KTVariantIsTrue(value(key)); }
int KTSettings::intValue(const QString& key) const { return value(key).toInt(); }
double KTSettings::doubleValue(const QString& key) const { return value(key).toDouble(); }
QStringList KTSettings::stringList(const QString& key) const { return value(key).toStringList(); }

void KTSettings::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    store_->setValue(key, KTDict::toPlainValue(value));
    emit changed(key);
}

void KTSettings::remove(const QString& key)
{
    // QSettings drops the sub-settings below the key too; changed() names only the key given.
    store_->remove(key);
    emit changed(key);
}

void KTSettings::sync() { store_->sync(); }
QString KTSettings::fileName() const { return store_->fileName(); }
