#include "pager/page_source.h"

#include <cstring>

namespace jet {

namespace {

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

class MemoryPageSource final : public PageSource {
public:
    MemoryPageSource(std::vector<std::uint8_t> bytes, std::string name)
        : m_bytes(std::move(bytes)), m_name(std::move(name)) {}

    const std::string& name() const override { return m_name; }
    std::uint32_t pageCount() const override {
        const std::size_t pages = m_bytes.size() / layout::kPageSize;
        return pages > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(pages);
    }
    std::uint64_t byteSize() const override { return m_bytes.size(); }
    bool writable() const override { return false; }

    Status readPage(std::uint32_t pageNumber, PageBuffer& out) const override {
        if (pageNumber >= pageCount()) return pastEnd(pageNumber);
        std::memcpy(out.data(),
                    m_bytes.data() + static_cast<std::size_t>(pageNumber) * layout::kPageSize,
                    out.size());
        return {};
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::string m_name;
};

}  // namespace

Status PageSource::pastEnd(std::uint32_t pageNumber) const {
    return corrupt("page " + std::to_string(pageNumber) + " is past the end of " + quoted(name()) +
                   " (" + std::to_string(pageCount()) + " pages)");
}

std::unique_ptr<PageSource> PageSource::fromBytes(std::vector<std::uint8_t> bytes,
                                                  std::string name) {
    return std::make_unique<MemoryPageSource>(std::move(bytes), std::move(name));
}

}  // namespace jet
