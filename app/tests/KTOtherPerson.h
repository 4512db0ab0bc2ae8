#pragma once
// Another person's copy of the program, in a process of its own (this test program, running only
// the journey JourneyOtherPerson.OpensSavesAndWaits): it opens the package as File ▸ Open does and
// says "open"; then, line by line, "save NAME" names the first contact NAME and saves, "table
// NAME" adds a table NAME of one record and saves. It says "saved" (or why not), "asked" first when
// its Save asks because this window saved in between (it answers Save Anyway), and "waiting" when
// its Save waits for another copy holding the document's save lock.

#include "platform/KTFileSystem.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <mutex>

class OtherPerson {
public:
    explicit OtherPerson(const QString& package)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELTO_OTHER_PERSON_PACKAGE"), package);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=JourneyOtherPerson.*")});
    }
    ~OtherPerson()
    {
        process_.closeWriteChannel();
        KTTestWait::until([&] { return process_.state() == QProcess::NotRunning; });
    }
    OtherPerson(const OtherPerson&) = delete;
    OtherPerson& operator=(const OtherPerson&) = delete;

    // The next line the other copy says ("open", "saved", or why not).
    QString says()
    {
        // The first line that is not the test runner's own.
        for (;;) {
            if (!KTTestWait::until([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; })
                || !process_.canReadLine())
                return QStringLiteral("(ended)");
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (isOwn(line))
                return line;
        }
    }
    // The next line it has said already, without waiting (empty when none): for a step that runs
    // at every turn of the events.
    QString saidSoFar()
    {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (isOwn(line))
                return line;
        }
        return QString();
    }
    void tell(const QString& line) { process_.write((line + QLatin1Char('\n')).toUtf8()); }
    // The same as says(), without running this program's events (from inside a save of its own).
    QString saysWhileBusy()
    {
        for (;;) {
            while (!process_.canReadLine() && process_.state() != QProcess::NotRunning)
                process_.waitForReadyRead(1000);
            if (!process_.canReadLine())
                return QStringLiteral("(ended)");
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (isOwn(line))
                return line;
        }
    }

private:
    static bool isOwn(const QString& line)
    {
        return !line.isEmpty() && !line.startsWith(QLatin1String("Note:")) && !line.startsWith(QLatin1Char('['));
    }

    QProcess process_;
};

// Holds this program's next copy of a document's files (an open's, a backup's) after its first
// piece, and meanwhile tells the other person a command that saves. The copy goes on once the
// other person's save waits for it ("waiting"), or once it says anything else (what it said:
// said()). Runs at every turn of the events, also inside the copy's own wait.
class CopyHeldForOtherPerson {
public:
    CopyHeldForOtherPerson(OtherPerson& other, const QString& command)
    {
        KTFileSystem::setCopyChunkHook([this] { hold(); });
        QObject::connect(&turn_, &QTimer::timeout, &turn_, [this, &other, command] {
            if (!isHeld())
                return;
            if (!told_) {
                other.tell(command);
                told_ = true;
            }
            const QString line = other.saidSoFar();
            if (line.isEmpty())
                return;
            said_ = line;
            turn_.stop();
            release();
        });
        turn_.start(1);
    }
    ~CopyHeldForOtherPerson()
    {
        release();
        KTFileSystem::setCopyChunkHook({});
    }
    CopyHeldForOtherPerson(const CopyHeldForOtherPerson&) = delete;
    CopyHeldForOtherPerson& operator=(const CopyHeldForOtherPerson&) = delete;

    // What the other person said while the copy was held ("waiting" when its save waited).
    QString said() const { return said_; }
    bool isHeld()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    // On the copying thread.
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (held_)
            return;
        held_ = true;
        released_.wait(lock, [this] { return free_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_ = true;
        released_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool free_ = false;
    bool told_ = false;
    QString said_;
    QTimer turn_;
};
