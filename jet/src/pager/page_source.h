#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "format/layout.h"
#include "jet/status.h"

namespace jet {

// Where the pages of a database come from: the file (DatabaseFile, the pager) or bytes in
// memory. Only whole pages count: a file whose size is not a multiple of 4096 is read up to its
// last whole page, and its tail is ignored.
class PageSource {
public:
    virtual ~PageSource() = default;

    // The name used in messages (the file path, or the name given to memory bytes).
    virtual const std::string& name() const = 0;
    virtual std::uint32_t pageCount() const = 0;
    // Size in bytes, partial last page included.
    virtual std::uint64_t byteSize() const = 0;
    virtual bool writable() const = 0;

    // Copies page `pageNumber` into `out`. Errors: corrupt for a page past the end (naming the
    // page and the page count), ioError when the system refuses the read.
    virtual Status readPage(std::uint32_t pageNumber, PageBuffer& out) const = 0;

    // Readers take turns with writers through a shared lock on the file: lockShared() waits
    // for a writer to finish, unlock() ends the turn. Bytes in memory have no one to wait for.
    // Take it through SharedLockGuard.
    virtual Status lockShared() { return {}; }
    virtual void unlock() {}

    // Serves pages from `bytes` (read-only).
    static std::unique_ptr<PageSource> fromBytes(std::vector<std::uint8_t> bytes, std::string name);

protected:
    Status pastEnd(std::uint32_t pageNumber) const;
};

// Holds the shared lock on a page source for one read and releases it when it goes. Taking the
// lock can fail (see DatabaseFile::lockShared): check the guard with JET_TRY before reading.
class SharedLockGuard {
public:
    explicit SharedLockGuard(PageSource& source)
        : m_source(source), m_status(source.lockShared()) {}
    ~SharedLockGuard() {
        if (m_status.ok()) m_source.unlock();
    }
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;

    bool ok() const { return m_status.ok(); }
    const Status& status() const { return m_status; }

private:
    PageSource& m_source;
    Status m_status;
};

}  // namespace jet
