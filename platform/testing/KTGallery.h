#pragma once
// Gallery tests render controls to PNG files for a person to look at: into $KELTO_GALLERY_DIR
// when it is set, else into a temporary folder that goes with the gallery.

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

class KTGallery {
public:
    KTGallery()
    {
        dir_ = qEnvironmentVariable("KELTO_GALLERY_DIR");
        if (dir_.isEmpty())
            dir_ = temp_.path();
        QDir().mkpath(dir_);
    }
    void save(const QString& name, const QImage& image)
    {
        const QString path = QDir(dir_).filePath(name + ".png");
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        saved << path;
    }
    void save(const QString& name, QWidget* widget) { save(name, widget->grab().toImage()); }
    QStringList saved;

private:
    QTemporaryDir temp_;
    QString dir_;
};
