// libFuzzer target: updates, inserts and deletes of text and memo values on built and
// Access-made files, valid and damaged (see write_scenario.h). A check that fails is a finding:
// it is reported and the run stops with the input saved.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "write_scenario.h"

namespace {

// A folder of its own on a memory file system when there is one: every run writes a file.
const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kelvora-write-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<kelvora::fuzz::Bytes> seeds = kelvora::fuzz::writeSeeds(
        scratch(), std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/fixtures/access");
    const std::string problem = kelvora::fuzz::runWriteScenario(data, size, seeds, scratch());
    if (!problem.empty()) {
        std::fprintf(stderr, "write fuzzer: %s\n", problem.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(scratch(), ignored);
        std::abort();
    }
    return 0;
}
