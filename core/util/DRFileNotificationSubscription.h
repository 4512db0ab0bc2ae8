#pragma once
// Watches one folder and calls its action whenever the folder's contents change (a file added,
// removed, renamed or written inside it). Deliveries come on the thread that created the
// subscription.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QFileSystemWatcher;

class DRFileNotificationSubscription : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(DRFileNotificationSubscription*)>;

    // Throws std::invalid_argument("Filesystem notification requested for non-directory file")
    // when path is not an existing folder.
    DRFileNotificationSubscription(const QString& path, Action action, QObject* target = nullptr);
    static std::unique_ptr<DRFileNotificationSubscription> initForDirectoryURL(const QUrl& url, Action action,
                                                                               QObject* target = nullptr);
    ~DRFileNotificationSubscription() override;

    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    Action action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    QUrl watchedURL() const { return QUrl::fromLocalFile(path_); }
    QString watchedPath() const { return path_; }
    bool isRunning() const { return watcher_ != nullptr; }

    void fire();
    void stop();

private:
    QObject* target_;
    Action action_;
    QString path_;
    QFileSystemWatcher* watcher_ = nullptr;
};
