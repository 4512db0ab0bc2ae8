#pragma once
// A disk that fills up, or fails to read, when a test says so: an SQLite file system that passes
// everything to the default one, except that while it is full every write to a file (the
// database, its journal, its write-ahead log) fails as a full disk does. While it is unreadable
// the system's own reads of the files fail under SQLite's file system (EIO, as a failing disk, a
// lost network share or a pulled stick answer), so that SQLite and the program meet the failure
// exactly as they meet a real one. Made the default file system by the first fixture,
// so the connections opened after it (the document's working copy among them) go through it; it
// stays for the rest of the test program, empty of effect while no fixture makes it full.

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/types.h>

class KTFullDisk {
public:
    KTFullDisk() { install(); }
    ~KTFullDisk()
    {
        setFull(false);
        setUnreadable(false);
        failNextReads(0);
    }
    KTFullDisk(const KTFullDisk&) = delete;
    KTFullDisk& operator=(const KTFullDisk&) = delete;

    void setFull(bool full) { state().full = full; }
    void setUnreadable(bool unreadable) { state().unreadable = unreadable; }
    // Only the next n reads fail (the disk failing for a moment): what reads after them reads
    // again, so a change made after a read that failed lands where nothing stops it.
    void failNextReads(int n) { state().failNext = n; }
    // How many reads failed.
    int failedReads() const { return state().failedReads; }
    // How many writes failed for want of room.
    int refusedWrites() const { return state().refused; }

private:
    struct State {
        sqlite3_vfs vfs{};
        sqlite3_vfs* real = nullptr;
        sqlite3_io_methods methods{};
        std::atomic<bool> full{false};
        std::atomic<int> refused{0};
        std::atomic<bool> unreadable{false};
        std::atomic<int> failedReads{0};
        std::atomic<int> failNext{0};
        sqlite3_syscall_ptr pread = nullptr;
        sqlite3_syscall_ptr pread64 = nullptr;
    };
    // Our file, with the real file's own bytes after it.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static State& state()
    {
        static State s;
        return s;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static void install()
    {
        State& s = state();
        if (s.real)
            return;
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = *s.real;
        s.vfs.zName = "kelto-full-disk";
        s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
        s.vfs.pAppData = nullptr;
        s.vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
            State& st = state();
            auto* own = reinterpret_cast<File*>(file);
            own->real = reinterpret_cast<sqlite3_file*>(own + 1);
            const int rc = st.real->xOpen(st.real, name, own->real, flags, outFlags);
            own->base.pMethods = own->real->pMethods ? &st.methods : nullptr;
            return rc;
        };
        s.vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return state().real->xDelete(state().real, name, sync); };
        s.vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return state().real->xAccess(state().real, name, flags, out);
        };
        s.vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return state().real->xFullPathname(state().real, name, n, out);
        };

        sqlite3_io_methods& m = s.methods;
        m.iVersion = 3;
        m.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            if (state().full) {
                ++state().refused;
                return SQLITE_FULL;
            }
            return real(f)->pMethods->xWrite(real(f), b, n, at);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
        m.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); };
        m.xLock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
        m.xUnlock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); };
        m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); };
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            // Pages are read through xRead (never mapped), so every read sees what xWrite made.
            (void)f, (void)at, (void)n;
            *out = nullptr;
            return SQLITE_OK;
        };
        m.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
        sqlite3_vfs_register(&s.vfs, 1);

        // The reads of SQLite's own file system (by offset, the only way it reads a file).
        sqlite3_vfs* system = sqlite3_vfs_find("unix");
        if (system && system->iVersion >= 3 && system->xGetSystemCall && system->xSetSystemCall) {
            using Pread = ssize_t (*)(int, void*, size_t, off_t);
            s.pread = system->xGetSystemCall(system, "pread");
            s.pread64 = system->xGetSystemCall(system, "pread64");
            if (s.pread)
                system->xSetSystemCall(system, "pread", reinterpret_cast<sqlite3_syscall_ptr>(+[](int fd, void* b, size_t n, off_t at) {
                                           return failing() ? ssize_t(-1) : reinterpret_cast<Pread>(state().pread)(fd, b, n, at);
                                       }));
            if (s.pread64)
                system->xSetSystemCall(system, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(+[](int fd, void* b, size_t n, off_t at) {
                                           return failing() ? ssize_t(-1) : reinterpret_cast<Pread>(state().pread64)(fd, b, n, at);
                                       }));
        }
    }
    // Whether a read fails now (counted, errno set as a failing disk sets it).
    static bool failing()
    {
        if (!state().unreadable) {
            int n = state().failNext.load();
            while (n > 0 && !state().failNext.compare_exchange_weak(n, n - 1)) {
            }
            if (n <= 0)
                return false;
        }
        ++state().failedReads;
        errno = EIO;
        return true;
    }
};
