#pragma once

// FileIo doubles for fault injection.
//
// FaultyFileIo passes every call to the real file system and counts either the calls that change
// something on disk (write, sync, truncate, remove, syncFolder, and an open that may create or
// truncate a file) or, with Fault::failAny, every call (reads, sizes, locks and looks too). The
// chosen counted calls can
//  - fail: they return EIO and do nothing; other calls work (a full disk, a bad sector);
//  - crash: a write puts only the first half of its bytes on disk, any other call does nothing,
//    and from then on every counted call does nothing and reports success, as if the process
//    had been killed at that point (opens that would create a file fail). Whatever was
//    written before stays: this is a killed process, not a power cut.
//
// PowerLossFileIo models a power cut: it remembers, for every file it changes, what is surely on
// the disk (the bytes as of the last successful sync, the folder entry as of the last folder
// sync) and the changes made since. At its cut the process stops; powerLoss() then writes one of
// the states a disk may come back in: any subset of the unsynced writes and truncations, each
// write torn at 512-byte sectors, and each file's folder entry as of the last folder sync or as
// now.
//
// Neither passes a flush on to the disk: nothing here survives a real power cut anyway, and a
// real flush only costs the tests time.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "jet/file_io.h"

namespace kelvora::test {

class FaultyFileIo final : public jet::FileIo {
public:
    enum class Fault { none, fail, crash, failAny };

    FaultyFileIo(Fault fault, int at) : FaultyFileIo(fault, std::set<int>{at}) {}
    FaultyFileIo(Fault fault, std::set<int> at)
        : m_real(jet::systemFileIo()), m_fault(fault), m_at(std::move(at)) {}

    // Counted calls seen so far.
    int calls() const { return m_calls; }
    bool crashed() const { return m_crashed; }
    bool fired() const { return m_fired; }

    int open(const std::filesystem::path& path, int flags, int mode, int& descriptor) override {
        if ((flags & (O_CREAT | O_TRUNC)) != 0 || m_fault == Fault::failAny) {
            if (m_crashed) return EIO;
            if (const int hit = strike(); hit != 0) return hit;
            if (m_crashed) return EIO;
        }
        return m_real->open(path, flags, mode, descriptor);
    }
    int close(int descriptor) override { return m_real->close(descriptor); }
    int read(int descriptor, void* buffer, std::size_t size, std::uint64_t offset,
             std::size_t& done) override {
        return look([&] { return m_real->read(descriptor, buffer, size, offset, done); });
    }
    int write(int descriptor, const void* buffer, std::size_t size, std::uint64_t offset) override {
        if (m_crashed) return 0;
        if (const int hit = strike(); hit != 0) return hit;
        if (m_crashed) return m_real->write(descriptor, buffer, size / 2, offset);  // torn
        return m_real->write(descriptor, buffer, size, offset);
    }
    int sync(int) override {
        return passOrStrike([] { return 0; });
    }
    int truncate(int descriptor, std::uint64_t size) override {
        return passOrStrike([&] { return m_real->truncate(descriptor, size); });
    }
    int size(int descriptor, std::uint64_t& size) override {
        return look([&] { return m_real->size(descriptor, size); });
    }
    int status(int descriptor, FileStatus& status) override {
        return look([&] { return m_real->status(descriptor, status); });
    }
    int remove(const std::filesystem::path& path) override {
        return passOrStrike([&] { return m_real->remove(path); });
    }
    int exists(const std::filesystem::path& path) override {
        return look([&] { return m_real->exists(path); });
    }
    int syncFolder(const std::filesystem::path&) override {
        return passOrStrike([] { return 0; });
    }
    int lock(int descriptor, Lock kind, std::uint64_t offset, std::uint64_t length,
             bool wait) override {
        return look([&] { return m_real->lock(descriptor, kind, offset, length, wait); });
    }

private:
    // Counts a call; returns EIO when it is one to fail. Sets m_crashed when it is the one to
    // crash on (the caller then does what a dying process would).
    int strike() {
        ++m_calls;
        if (m_fault == Fault::none || m_at.count(m_calls) == 0) return 0;
        m_fired = true;
        if (m_fault == Fault::crash) {
            m_crashed = true;
            return 0;
        }
        return EIO;
    }
    template <typename Call>
    int passOrStrike(Call call) {
        if (m_crashed) return 0;
        if (const int hit = strike(); hit != 0) return hit;
        if (m_crashed) return 0;
        return call();
    }
    // A call that changes nothing: counted and failed only with Fault::failAny.
    template <typename Call>
    int look(Call call) {
        if (m_fault == Fault::failAny)
            if (const int hit = strike(); hit != 0) return hit;
        return call();
    }

    std::shared_ptr<jet::FileIo> m_real;
    Fault m_fault;
    std::set<int> m_at;
    int m_calls = 0;
    bool m_crashed = false;
    bool m_fired = false;
};

class PowerLossFileIo final : public jet::FileIo {
public:
    // A whole file's bytes (empty when it cannot be read).
    static std::vector<std::uint8_t> readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
            std::max<std::streamoff>(0, static_cast<std::streamoff>(in.tellg()))));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    // The changing calls, in the order they came: what they were and on which file.
    struct Call {
        enum class Kind { create, write, sync, truncate, remove, syncFolder } kind;
        std::string path;
    };

    // Stops at the `cut`-th changing call (0: never). The call at the cut is made but never
    // confirmed: a write or truncation stays unsynced, a sync or folder sync makes nothing
    // durable. Every later changing call does nothing and reports success (creating fails).
    explicit PowerLossFileIo(int cut) : m_real(jet::systemFileIo()), m_cut(cut) {}

    const std::vector<Call>& calls() const { return m_calls; }
    bool cut() const { return m_stopped; }

    // Puts on disk the state numbered `state` among those a power cut may leave: 0 keeps only
    // what was made durable, 1 keeps every change, 2 keeps the folder changes (files created or
    // removed) but none of the unflushed data, any other number picks changes and sectors at
    // random from a generator seeded with it. Call once the Database is closed.
    void powerLoss(unsigned state) {
        std::mt19937 random(state);
        auto coin = [&] { return state == 1 || (state > 2 && (random() & 1) != 0); };
        for (auto& [path, file] : m_files) {
            const bool present =
                file.entryPending && (state == 2 || coin()) ? file.exists : file.durableExists;
            std::vector<std::uint8_t> bytes = file.durable;
            for (const Change& change : file.pending) {
                if (change.truncate) {
                    if (coin()) bytes.resize(change.offset);
                    continue;
                }
                for (std::size_t at = 0; at < change.bytes.size(); at += kSector) {
                    if (!coin()) continue;
                    const std::size_t size = std::min(kSector, change.bytes.size() - at);
                    if (bytes.size() < change.offset + at + size)
                        bytes.resize(change.offset + at + size, 0);
                    std::copy_n(change.bytes.begin() + static_cast<std::ptrdiff_t>(at), size,
                                bytes.begin() + static_cast<std::ptrdiff_t>(change.offset + at));
                }
            }
            std::filesystem::remove(path);
            if (!present) continue;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }

    int open(const std::filesystem::path& path, int flags, int mode, int& descriptor) override {
        const bool creates = (flags & (O_CREAT | O_TRUNC)) != 0;
        if (creates) {
            if (m_stopped) return EIO;
            count(Call::Kind::create, path);
            // Whatever was there before is what the disk holds.
            track(path);
        }
        const int error = m_real->open(path, flags, mode, descriptor);
        if (error != 0) return error;
        m_paths[descriptor] = path.string();
        if (creates) {
            File& file = m_files[path.string()];
            file.exists = true;
            file.entryPending = true;
            file.pending.push_back({true, 0, {}});
        }
        return 0;
    }
    int close(int descriptor) override {
        m_paths.erase(descriptor);
        return m_real->close(descriptor);
    }
    int read(int descriptor, void* buffer, std::size_t size, std::uint64_t offset,
             std::size_t& done) override {
        return m_real->read(descriptor, buffer, size, offset, done);
    }
    int write(int descriptor, const void* buffer, std::size_t size, std::uint64_t offset) override {
        if (m_stopped) return 0;
        const std::string& path = m_paths.at(descriptor);
        count(Call::Kind::write, path);
        File& file = track(path);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        file.pending.push_back({false, offset, {bytes, bytes + size}});
        return m_real->write(descriptor, buffer, size, offset);
    }
    int sync(int descriptor) override {
        if (m_stopped) return 0;
        const std::string& path = m_paths.at(descriptor);
        if (count(Call::Kind::sync, path)) {
            File& file = track(path);
            file.durable = readAll(path);
            file.pending.clear();
        }
        return 0;
    }
    int truncate(int descriptor, std::uint64_t size) override {
        if (m_stopped) return 0;
        const std::string& path = m_paths.at(descriptor);
        count(Call::Kind::truncate, path);
        track(path).pending.push_back({true, size, {}});
        return m_real->truncate(descriptor, size);
    }
    int size(int descriptor, std::uint64_t& size) override {
        return m_real->size(descriptor, size);
    }
    int status(int descriptor, FileStatus& status) override {
        return m_real->status(descriptor, status);
    }
    int remove(const std::filesystem::path& path) override {
        if (m_stopped) return 0;
        count(Call::Kind::remove, path);
        File& file = track(path);
        const int error = m_real->remove(path);
        if (error == 0) {
            file.exists = false;
            file.entryPending = true;
        }
        return error;
    }
    int exists(const std::filesystem::path& path) override { return m_real->exists(path); }
    int syncFolder(const std::filesystem::path& folder) override {
        if (m_stopped) return 0;
        if (!count(Call::Kind::syncFolder, folder)) return 0;
        const auto real = std::filesystem::weakly_canonical(folder);
        for (auto& [path, file] : m_files) {
            if (std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path()) !=
                real)
                continue;
            file.durableExists = file.exists;
            file.entryPending = false;
        }
        return 0;
    }
    int lock(int descriptor, Lock kind, std::uint64_t offset, std::uint64_t length,
             bool wait) override {
        return m_real->lock(descriptor, kind, offset, length, wait);
    }

private:
    static constexpr std::size_t kSector = 512;

    struct Change {
        bool truncate = false;
        std::uint64_t offset = 0;  // for a truncation: the new size
        std::vector<std::uint8_t> bytes;
    };
    struct File {
        bool durableExists = false;
        bool exists = false;
        bool entryPending = false;  // created or removed since the last folder sync
        std::vector<std::uint8_t> durable;
        std::vector<Change> pending;
    };

    // The file as the disk holds it before this process first changes it.
    File& track(const std::filesystem::path& path) {
        const std::string key = path.string();
        auto it = m_files.find(key);
        if (it != m_files.end()) return it->second;
        File file;
        file.durableExists = file.exists = std::filesystem::exists(path);
        if (file.exists) file.durable = readAll(key);
        return m_files.emplace(key, std::move(file)).first->second;
    }
    // Records a changing call; false when it is the cut (made, never confirmed).
    bool count(Call::Kind kind, const std::filesystem::path& path) {
        m_calls.push_back({kind, path.string()});
        if (static_cast<int>(m_calls.size()) != m_cut) return true;
        m_stopped = true;
        return false;
    }

    std::shared_ptr<jet::FileIo> m_real;
    int m_cut;
    bool m_stopped = false;
    std::vector<Call> m_calls;
    std::map<int, std::string> m_paths;
    std::map<std::string, File> m_files;
};

}  // namespace kelvora::test
