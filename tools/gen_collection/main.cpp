// Writes a large made-up collection of the shape of kelvora.mdb, for benchmarks and scale tests.
#include <cstdlib>
#include <iostream>
#include <string>

#include "synthetic_collection.h"

// The first bare argument is the record count and the second the output path; a third sets
// positional to 99 so usage is printed. A flag missing its value is taken as a positional
// argument.
int main(int argc, char* argv[]) {
    collection::SyntheticOptions options;
    std::string output;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--topics" && i + 1 < argc) {
            options.topics = std::atoi(argv[++i]);
        } else if (arg == "--no-search-table") {
            options.withSearchTable = false;
        } else if (arg == "--seed" && i + 1 < argc) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (positional == 0) {
            // A count that isn't a number reads as 0, giving empty tables.
            options.recordsPerTopic =
                static_cast<std::uint32_t>(std::strtoul(arg.c_str(), nullptr, 10));
            ++positional;
        } else if (positional == 1) {
            output = arg;
            ++positional;
        } else {
            positional = 99;
        }
    }
    // A --topics value that isn't a number reads as 0 and fails the 1 to 6 range.
    if (positional != 2 || options.topics < 1 || options.topics > 6) {
        std::cerr << "usage: gen_collection RECORDS_PER_TOPIC OUTPUT.mdb [--topics 1-6] "
                     "[--no-search-table] [--seed N]\n";
        return 2;
    }
    const jet::Status status =
        jet::createDatabase(output, collection::syntheticCollection(options));
    if (!status.ok()) {
        std::cerr << "gen_collection: " << status.message() << "\n";
        return 1;
    }
    return 0;
}
