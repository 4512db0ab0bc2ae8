#pragma once
// The question asked again before a file is replaced when someone else (another program, another
// copy of this one) wrote it after the person agreed to replace it, or made it after they chose
// its name: Replace or Cancel, on the window (window-modal). Replace agrees to the file as it is
// while this question shows, and to nothing written after it.

#include "platform/KTFileStamp.h"

#include <QString>
#include <functional>

class QMessageBox;
class QObject;
class QWidget;

class KTReplaceChangedQuestion {
public:
    // answer(true, seen) on Replace, seen: how the file looked while the question showed;
    // answer(false, {}) otherwise. Nothing is answered once context is gone.
    static void ask(QWidget* parent, const QString& title, const QString& path, QObject* context,
                    std::function<void(bool replace, const KTFileStamp& seen)> answer);
    // Any question of Replace or Cancel before the file at path is replaced, in the same way:
    // its look is taken as it shows. Answers the question, shown.
    static QMessageBox* askToReplace(QWidget* parent, const QString& title, const QString& text, const QString& informative,
                                     const QString& path, QObject* context,
                                     std::function<void(bool replace, const KTFileStamp& seen)> answer);
    // Whether the file at path is as seen, or gone.
    static bool isAsSeen(const QString& path, const KTFileStamp& seen);
    static QString objectName() { return QStringLiteral("KTReplaceChangedQuestion"); }
};
