#pragma once
// The stand-in template service (data/template_service.py) run for a test: a python3 process on
// 127.0.0.1 with a folder of its own, made the service's address through the "DVWebsiteURL"
// setting while it lives.

#include "platform/KTSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class TemplateServiceServer {
public:
    TemplateServiceServer()
    {
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(KELTO_SOURCE_DIR "/exchange/tests/data/template_service.py"), folder_.path()});
        process_.start();
        // Its first line, however late it comes; nothing when the service cannot start or ends.
        while (!process_.canReadLine() && process_.waitForReadyRead(-1)) {
        }
        if (process_.canReadLine())
            port_ = process_.readLine().trimmed().toInt();
        if (port_ > 0)
            KTSettings::standard().setValue(QStringLiteral("DVWebsiteURL"), address());
    }
    ~TemplateServiceServer()
    {
        KTSettings::standard().remove(QStringLiteral("DVWebsiteURL"));
        process_.kill();
        process_.waitForFinished(-1);
    }
    bool running() const { return port_ > 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString path(const QString& name) const { return folder_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    // The requests so far, one line each; forgotten by clearLog().
    QList<QByteArray> requests() const
    {
        QFile file(path(QStringLiteral("requests.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    void clearLog() const { QFile::remove(path(QStringLiteral("requests.log"))); }

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};
