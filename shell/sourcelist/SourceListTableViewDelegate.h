#pragma once
// What the delegate of a SourceListTableView may answer besides the usual table notices.

#include <QMouseEvent>

class SourceListTableView;

class SourceListTableViewDelegate {
public:
    virtual ~SourceListTableViewDelegate() = default;
    // A click left the selected row as it was (also when nothing was selected before or after).
    virtual void tableViewDidMouseUp(SourceListTableView* table, QMouseEvent* event) = 0;
};
