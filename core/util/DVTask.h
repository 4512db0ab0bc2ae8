#pragma once
// Runs an external program and collects its standard output. Programs are started with an
// argument list, never through a shell, so no text of the arguments is ever interpreted.

#include <QString>
#include <QStringList>

class DVTask {
public:
    // Runs the program with the temporary folder as current directory and answers its standard
    // output (read to the end) as ASCII text; standard error and the exit status are not looked
    // at. A program that cannot be started gives the empty text and started false.
    static QString outputOfCommand(const QString& path, bool* started = nullptr);
    static QString outputOfCommand(const QString& path, const QStringList& args, bool* started = nullptr);
};
