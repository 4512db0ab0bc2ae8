// Shared main of every test program: a QApplication (offscreen unless a display is asked for),
// settings (the program's and Qt's) in a temporary folder of their own, labels shown as written (as in the program), then
// GoogleTest.
#include "platform/KTPlainLabels.h"
#include "platform/KTSettings.h"
#include "platform/KTTextReadJob.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Qt WebEngine's Chromium frees some of its objects with a sized delete of another size, which
// AddressSanitizer would stop the program for; that one check is off, every other stays. (Only
// a sanitizer build asks for this function.)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Web pages render without a GPU, and the test programs run where Chromium's sandbox may be
    // refused (as root, in containers).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KeltoTests"));
    QApplication::setApplicationName(QStringLiteral("KeltoTests"));
    QTemporaryDir settingsDir;
    KTSettings::useFile(settingsDir.filePath(QStringLiteral("settings.ini")));
    // Qt's own settings (the file panels' view, last folder and history) in the same place: a
    // test never meets what another test program, or an earlier run, left there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    KTPlainLabels::install();  // as the program does
    // Whether a text is edited or shown read-only follows its shape in the tests, not the load of
    // the machine they run on: the reader's measure of a cheap text stays far within this budget
    // however busy the machine is, and the tests of the budget set their own.
    KTTextReadJob::setEditingBudget(10000);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
