#pragma once
// Where the crash finder lets the program run: a fresh folder that is its home, its temporary
// folder and its desktop folders, and from which nothing leaves. Web addresses and the mail
// service go nowhere, no printer is reached, no other program of the desktop is started, and
// every file panel stays inside the folder.
//
// prepare() runs before the application object exists (it sets the environment the program
// reads at start); install() once it does (address handlers, the panels' watch).

#include <QObject>
#include <QString>
#include <QStringList>

class QFileDialog;
class QUrl;

class KTCrashSandbox : public QObject {
    Q_OBJECT
public:
    // Makes the folder below the temporary folder and points the environment at it. Answers
    // false (with the reason) when the folder cannot be made.
    static bool prepare(QString* error);
    // The folder, and the home below it where documents are copied and panels start.
    static QString root();
    static QString home();
    // Hands every web and mail address to the sandbox (which opens nothing) and keeps the file
    // panels inside the folder.
    static KTCrashSandbox* install();
    // The addresses the program asked the desktop to open.
    QStringList opened() const { return opened_; }
    // Whether a path lies inside the folder.
    static bool contains(const QString& path);
    // The files of sanitizer reports that the programs the program started wrote since the last
    // call (the script host, the mail tool, a second copy of the program).
    static QStringList childReports();
    // Removes the folder (after a walk without a finding).
    static void removeFolder();

public slots:
    void openUrl(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KTCrashSandbox(QObject* parent);
    void confine(QFileDialog* panel);
    QStringList opened_;
};
