#pragma once
// The floating data panel that edits one cell of a record view. There is at most one; it is made
// by the record views when they need it.

#include <QObject>

class DVDataPanel : public QObject {
    Q_OBJECT
public:
    // The panel when it exists, without making it.
    static DVDataPanel* lazySharedManager();
    // Forgets the table, column, row and data source it edits.
    void documentDidBecomeInvalid();

protected:
    static void setShared(DVDataPanel* panel);
};
