#pragma once
// A copy of a saved document as one saved state: every file of it as one save left it, never the
// database of one save beside the objects of the next (what opening a document and a backup
// read).
//
// The copy is made under the document's save lock (KTSaveLock), which every copy's save takes
// before it replaces the document: a save that comes meanwhile waits until the copy is made. A
// copy that finds another copy's save under way waits for it off the window's thread, as a Save
// does, with the same words and a Cancel. Where no lock can be had (a folder that takes no new
// files, a lock file that is not the program's), and against writers that take no lock (another
// program writing the files in place), the document is looked at before and after the copy: a
// copy during which it changed is made again, a few times at most.

#include "platform/KTFileStamp.h"

#include <QString>

class QWidget;

class KTSavedStateCopy {
public:
    // Copies the document at source to target (which must not exist; see
    // KTFileSystem::copyPath), a progress window saying message on parent once it takes a while.
    // True when target holds one saved state of it; stamp (when given) is how the document looked
    // then. Otherwise nothing is left at target, error tells why and cancelled (when given) whether
    // the person stopped it.
    static bool copy(const QString& source, const QString& target, const QString& message, QString* error = nullptr,
                     bool* cancelled = nullptr, QWidget* parent = nullptr, KTFileStamp* stamp = nullptr);

    // How often a copy is made before a document that keeps changing is given up.
    static constexpr int attempts = 3;
};
