/*
 * Passes change signals for one folder on to a stored action. The constructor checks the folder,
 * creates the watcher and routes its signal to fire(), which hands the subscription itself to the
 * action. stop() drops the watcher; after that isRunning() answers false and only a direct fire()
 * still reaches the action.
 */
#include "core/util/DRFileNotificationSubscription.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <stdexcept>

DRFileNotificationSubscription::DRFileNotificationSubscription(const QString& path, Action action, QObject* target)
    : target_(target)
    , action_(std::move(action))
    , path_(QFileInfo(path).absoluteFilePath())
{
    // Checked before the watcher exists; isDir() is false for a missing path as well as for a
    // plain file.
    if (!QFileInfo(path).isDir())
        throw std::invalid_argument("Filesystem notification requested for non-directory file");
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(path_);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& changed) {
        if (QFileInfo(changed).absoluteFilePath() == path_)
            fire();
    });
}

std::unique_ptr<DRFileNotificationSubscription> DRFileNotificationSubscription::initForDirectoryURL(const QUrl& url,
                                                                                                    Action action,
                                                                                                    QObject* target)
{
    return std::make_unique<DRFileNotificationSubscription>(url.toLocalFile(), std::move(action), target);
}

DRFileNotificationSubscription::~DRFileNotificationSubscription() { stop(); }

void DRFileNotificationSubscription::fire()
{
    if (action_)
        action_(this);
}

void DRFileNotificationSubscription::stop()
{
    // A null watcher means already stopped, so the destructor may follow an explicit stop().
    if (!watcher_)
        return;
    delete watcher_;
    watcher_ = nullptr;
}
