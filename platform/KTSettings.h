#pragma once
// User settings with registered defaults.
//
// Values the user (or the program) set are kept in a QSettings file; defaults registered at
// start-up live only in memory and are never written to disk. A read answers the stored value,
// else the registered default, else an invalid QVariant (which reads as "no").
// Every write or removal emits changed(key).
//
// standard() is the application's settings object; tests point it at a file of their own with
// useFile() before first use.

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <memory>

class KTSettings : public QObject {
    Q_OBJECT
public:
    static KTSettings& standard();
    // Makes standard() read and write the INI file at path (for tests and tools).
    static void useFile(const QString& path);

    explicit KTSettings(const QString& iniPath, QObject* parent = nullptr);
    explicit KTSettings(std::unique_ptr<QSettings> store, QObject* parent = nullptr);

    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const { return defaults_; }

    QVariant value(const QString& key) const;
    bool hasStoredValue(const QString& key) const;  // set by the user, not only registered
    QString string(const QString& key) const;
    bool boolValue(const QString& key) const;
    int intValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    QStringList stringList(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);  // invalid value removes
    void remove(const QString& key);
    void sync();
    QString fileName() const;

signals:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> store_;
    QVariantMap defaults_;
};
