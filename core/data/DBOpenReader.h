#pragma once
// Something that keeps a statement of a database's connection stepped part-way between calls:
// a grid reading its rows lazily, a console paging a result.
//
// An unfinished statement holds the connection's read of the schema: SQLite refuses to drop any
// table while one is open ("database table is locked"), and rolling back a schema change aborts
// it. So the database tells its open readers to let go before such a statement runs
// (DBDatabase::releaseOpenReaders); each resets its statements and, when asked for more rows
// later, reads on as it sees fit.

class DBDatabase;

class DBOpenReader {
public:
    DBOpenReader() = default;
    virtual ~DBOpenReader();
    DBOpenReader(const DBOpenReader&) = delete;
    DBOpenReader& operator=(const DBOpenReader&) = delete;

    // Resets every statement kept stepped part-way. Runs no SQL through the database.
    virtual void releaseStatements() = 0;
    // A statement of the database is about to write. A reader that holds the file through a
    // connection of its own lets go of it now, so that the write does not wait for its read.
    virtual void databaseWillWrite() {}

    // The database whose readers this one is among (none once that database is gone).
    DBDatabase* openReaderDatabase() const { return openReaderDatabase_; }

protected:
    // Joins the readers of a database, leaving those of the one before; none leaves.
    void setOpenReaderDatabase(DBDatabase* database);

private:
    friend class DBDatabase;
    DBDatabase* openReaderDatabase_ = nullptr;
};
