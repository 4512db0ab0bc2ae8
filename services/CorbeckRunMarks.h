#pragma once
// Which copies of the program run, and which ended badly, for one person: each copy puts a mark
// of its own (a file) into a folder beside the settings and holds a lock on it while it runs; a
// normal quit removes it. A mark no copy holds is that of a copy that ended without quitting (a
// crash, a forced quit, a power loss); a copy started while another runs finds that one's mark
// held, and takes nothing for a crash.

#include <QString>

class CorbeckRunMarks {
public:
    // Looks at the marks in the folder (made when missing), removes those no copy holds and puts
    // this copy's own.
    explicit CorbeckRunMarks(const QString& folder);
    // Lets go of the mark and leaves it, as a copy that ends badly does.
    ~CorbeckRunMarks();
    CorbeckRunMarks(const CorbeckRunMarks&) = delete;
    CorbeckRunMarks& operator=(const CorbeckRunMarks&) = delete;

    // Marks of copies that had ended badly were found.
    bool foundEndedBadly() const { return endedBadly_; }
    // Other copies were running when this one started.
    bool foundOthersRunning() const { return othersRunning_; }
    // This copy's mark could be put (the folder can be written).
    bool isPlaced() const { return fd_ >= 0; }
    // A normal quit: removes this copy's mark; answers whether marks of other copies remain
    // (running, or ended badly since this one started).
    bool removeOwn();

private:
    QString folder_;
    QString own_;
    int fd_ = -1;
    bool endedBadly_ = false;
    bool othersRunning_ = false;
};
