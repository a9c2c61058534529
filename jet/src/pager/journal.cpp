/*
 * Turns a JournalImage into bytes and back, derives the journal's path and compares pages against
 * journal records. encode fills one zeroed buffer with header, records and a trailing checksum
 * over everything before it. decode checks length, magic, page size, record count and checksum
 * before it reads any size or page, so a torn journal yields nullopt. Every 64-bit field is stored
 * as two 32-bit halves, low half first.
 */
#include "pager/journal.h"

#include <cstring>

#include "format/byte_reader.h"
#include "format/byte_writer.h"

namespace jet {

namespace {

constexpr std::array<std::uint8_t, kJournalMagicSize> kMagic = {'K', 'J', 'E', 'T',
                                                                'J', 'R', 'N', '2'};
// Header offsets after the 8-byte magic, matching the layout in journal.h.
constexpr std::size_t kPageSizeField = 8;
constexpr std::size_t kCountField = 12;
constexpr std::size_t kOriginalSizeField = 16;
constexpr std::size_t kNewSizeField = 24;
// Offsets inside one record: fingerprints follow the 4-byte page number, and the old page follows
// the fingerprints (4 + 8 × 8 = 68 with 8 sectors per page).
constexpr std::size_t kRecordFingerprints = 4;
constexpr std::size_t kRecordBefore = kRecordFingerprints + kJournalSectorsPerPage * 8;

// Low half first, so the two u32 writes give the little-endian u64 the format describes.
void putU64(build::ByteWriter& writer, std::uint64_t value) {
    writer.u32(static_cast<std::uint32_t>(value));
    writer.u32(static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t u64At(const ByteReader& in, std::size_t offset) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    in.u32At(offset, low);
    in.u32At(offset + 4, high);
    return (std::uint64_t{high} << 32) | low;
}

}  // namespace

// canonical fails for a missing file, so the absolute path and then the path as given are the
// fallbacks.
std::filesystem::path journalPathFor(const std::filesystem::path& database) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(database, error);
    if (error) real = std::filesystem::absolute(database, error);
    if (error) real = database;
    return std::filesystem::path(real.string() + "-journal");
}

std::span<const std::uint8_t, kJournalMagicSize> journalMagic() {
    return kMagic;
}

SectorFingerprints sectorFingerprints(std::span<const std::uint8_t, layout::kPageSize> page) {
    SectorFingerprints out{};
    for (std::size_t s = 0; s < kJournalSectorsPerPage; ++s)
        out[s] = fingerprint64(page.subspan(s * kJournalSectorSize, kJournalSectorSize));
    return out;
}

// A sector equal to its old bytes is accepted without hashing; any other sector must hash to the
// fingerprint the write recorded for it.
bool JournalPage::fits(std::span<const std::uint8_t, layout::kPageSize> current) const {
    for (std::size_t s = 0; s < kJournalSectorsPerPage; ++s) {
        const auto sector = current.subspan(s * kJournalSectorSize, kJournalSectorSize);
        if (std::memcmp(sector.data(), before.data() + s * kJournalSectorSize,
                        kJournalSectorSize) == 0)
            continue;
        if (fingerprint64(sector) != after[s]) return false;
    }
    return true;
}

std::vector<std::uint8_t> JournalImage::encode() const {
    // One record takes 4164 bytes, so a one-page journal is 32 + 4164 + 8 = 4204 bytes.
    std::vector<std::uint8_t> out(
        kJournalHeaderSize + pages.size() * kJournalRecordSize + kJournalChecksumSize, 0);
    build::ByteWriter writer(out);
    writer.bytes(kMagic);
    writer.u32(static_cast<std::uint32_t>(layout::kPageSize));
    writer.u32(static_cast<std::uint32_t>(pages.size()));
    putU64(writer, originalSize);
    putU64(writer, newSize);
    for (const JournalPage& page : pages) {
        writer.u32(page.pageNumber);
        for (const std::uint64_t sum : page.after) putU64(writer, sum);
        writer.bytes(page.before);
    }
    // The checksum covers every byte written so far, which is all but the last 8.
    putU64(writer, fingerprint64(std::span(out).first(writer.position())));
    return out;
}

std::optional<JournalImage> JournalImage::decode(std::span<const std::uint8_t> bytes) {
    const ByteReader in(bytes);
    if (bytes.size() < kJournalHeaderSize + kJournalChecksumSize) return std::nullopt;
    if (std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) return std::nullopt;
    std::uint32_t pageSize = 0;
    std::uint32_t count = 0;
    in.u32At(kPageSizeField, pageSize);
    in.u32At(kCountField, count);
    if (pageSize != layout::kPageSize) return std::nullopt;
    const std::size_t body = bytes.size() - kJournalHeaderSize - kJournalChecksumSize;
    // The length alone fixes the record count: a 2-record journal has a body of 8328 bytes, and N
    // must say 2.
    if (body % kJournalRecordSize != 0 || body / kJournalRecordSize != count) return std::nullopt;
    const std::size_t summed = bytes.size() - kJournalChecksumSize;
    if (fingerprint64(bytes.first(summed)) != u64At(in, summed)) return std::nullopt;

    JournalImage image;
    image.originalSize = u64At(in, kOriginalSizeField);
    image.newSize = u64At(in, kNewSizeField);
    // A write only ever adds pages, and only pages that existed before it are journalled.
    if (image.newSize < image.originalSize) return std::nullopt;
    image.pages.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = kJournalHeaderSize + k * kJournalRecordSize;
        JournalPage& page = image.pages[k];
        in.u32At(at, page.pageNumber);
        // Widened to 64 bits so a large page number cannot wrap; a page at or past the old size
        // did not exist before the write.
        if (std::uint64_t{page.pageNumber} * layout::kPageSize >= image.originalSize)
            return std::nullopt;
        for (std::size_t s = 0; s < kJournalSectorsPerPage; ++s)
            page.after[s] = u64At(in, at + kRecordFingerprints + 8 * s);
        std::memcpy(page.before.data(), bytes.data() + at + kRecordBefore, layout::kPageSize);
    }
    return image;
}

}  // namespace jet
