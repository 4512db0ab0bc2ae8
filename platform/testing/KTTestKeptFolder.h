// A folder whose entries this process may not remove while the fixture lives, as with another
// account's folder: for an ordinary account its mode is closed to writing; for root, whom modes
// do not stop, the file system's immutable flag is set on it. The folder is opened again when
// the fixture ends, wherever it was moved meanwhile.
#pragma once

#include <QString>

class KTTestKeptFolder {
public:
    explicit KTTestKeptFolder(const QString& folder);
    ~KTTestKeptFolder();
    KTTestKeptFolder(const KTTestKeptFolder&) = delete;
    KTTestKeptFolder& operator=(const KTTestKeptFolder&) = delete;

    // The folder keeps its entries now (false where neither way works here: the test skips).
    bool isKept() const { return kept_; }

private:
    int fd_ = -1;
    unsigned mode_ = 0;
    bool immutable_ = false;
    bool kept_ = false;
};
