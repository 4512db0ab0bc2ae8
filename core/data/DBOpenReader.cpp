/*
 * Moves a reader from one database's list of open readers to another's, leaving the old before
 * joining the new.
 */
#include "core/data/DBOpenReader.h"

#include "core/data/DBDatabase.h"

DBOpenReader::~DBOpenReader()
{
    setOpenReaderDatabase(nullptr);
}

void DBOpenReader::setOpenReaderDatabase(DBDatabase* database)
{
    if (database == openReaderDatabase_)
        return;
    if (openReaderDatabase_)
        openReaderDatabase_->removeOpenReader(this);
    if (database)
        database->addOpenReader(this);
}
