#pragma once
// The cache of media values (pictures, sounds, films) read from one document database. Values
// are read on demand by the record views; the cache starts empty.

class KTDatabase;

class KTDBMediaCache {
public:
    explicit KTDBMediaCache(KTDatabase* database) : database_(database) {}
    KTDatabase* database() const { return database_; }

private:
    KTDatabase* database_;
};
