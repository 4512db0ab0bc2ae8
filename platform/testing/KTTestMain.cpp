// Shared main of every test program: a QApplication (offscreen unless a display is asked for),
// settings in a temporary file of their own, then GoogleTest.
#include "platform/KTSettings.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KeltoTests"));
    QApplication::setApplicationName(QStringLiteral("KeltoTests"));
    QTemporaryDir settingsDir;
    KTSettings::useFile(settingsDir.filePath(QStringLiteral("settings.ini")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
