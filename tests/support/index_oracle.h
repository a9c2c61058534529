#pragma once

// Jackcess's view of a file's indexes (tools/oracles/jackcess/JetIndexCheck.java): for each user
// table and index, whether it holds one entry per row in key order and finds every row by its
// own key.

#include <filesystem>
#include <string>
#include <vector>

#include "oracles.h"

namespace kelvora::test {

struct IndexCheck {
    bool ran = false;  // java and the jars are there
    bool clean = false;
    std::string output;
};

// The class path with JetIndexCheck compiled once per test process; empty when java, javac or a
// jar is missing.
inline const std::string& jackcessClassPath() {
    static const std::string path = [] {
        const std::filesystem::path dir =
            std::filesystem::path(KELVORA_SOURCE_DIR) / "tools/oracles/jackcess";
        const std::string jars =
            shellQuote((dir / "jackcess.jar").string()) +
            ":/usr/share/java/commons-lang3.jar:/usr/share/java/commons-logging.jar";
        char pattern[] = "/tmp/kelvora-jackcess-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return std::string();
        int status = -1;
        std::string errors;
        runCommand("javac -nowarn -d " + shellQuote(pattern) + " -cp " + jars + " " +
                       shellQuote((dir / "JetIndexCheck.java").string()),
                   &status, &errors);
        if (status != 0) return std::string();
        // Removed when the test program ends.
        static const struct Remover {
            std::string dir;
            ~Remover() {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        } remover{pattern};
        return shellQuote(pattern) + ":" + jars;
    }();
    return path;
}

// Has Jackcess write `file`: a table "types" with an AutoNumber primary key and an index on a
// column of every other type Jet indexes (some descending, one two-column unique key), and 60
// rows. Returns what went wrong, or nothing.
inline std::string makeIndexedTypesFile(const std::filesystem::path& file) {
    if (jackcessClassPath().empty()) return "java or the Jackcess jars are missing";
    const std::filesystem::path source =
        std::filesystem::path(KELVORA_SOURCE_DIR) / "tools/oracles/jackcess/MakeIndexedTypes.java";
    int status = -1;
    std::string errors;
    runCommand("java -cp " + jackcessClassPath() + " " + shellQuote(source.string()) + " " +
                   shellQuote(file.string()),
               &status, &errors);
    return status == 0 ? std::string() : "MakeIndexedTypes failed: " + errors;
}

inline IndexCheck jackcessIndexCheck(const std::vector<std::filesystem::path>& files) {
    IndexCheck check;
    if (jackcessClassPath().empty()) return check;
    std::string command = "java -cp " + jackcessClassPath() + " JetIndexCheck";
    for (const auto& file : files) command += " " + shellQuote(file.string());
    int status = -1;
    std::string errors;
    check.output = runCommand(command, &status, &errors);
    check.ran = true;
    check.clean = status == 0 && check.output.find("FAULT") == std::string::npos;
    if (!check.clean) check.output += errors;
    return check;
}

// For use in tests: fails the test with Jackcess's report when it finds a fault, and when it
// cannot run at all.
#define EXPECT_INDEXES_CLEAN(...)                                                \
    do {                                                                         \
        const auto check_ = ::kelvora::test::jackcessIndexCheck({__VA_ARGS__});  \
        EXPECT_TRUE(check_.ran) << "java or the Jackcess jars are missing (run " \
                                   "scripts/install-deps.sh)";                   \
        EXPECT_TRUE(!check_.ran || check_.clean) << check_.output;               \
    } while (false)

}  // namespace kelvora::test
