// jetsql FILE                 lists the tables, then the saved queries
// jetsql FILE NAME            prints a table or saved query as CSV
// jetsql FILE 'SELECT ...'    prints a statement's result as CSV
// jetsql --system FILE NAME   prints a system table (MSysObjects, ...) as CSV
// jetsql FILE 'INSERT ...'    (or UPDATE, DELETE) changes the file, says how many rows changed
// jetsql --help | --version
//
// CSV: UTF-8, LF line ends, a header row; a field is quoted when it contains a comma, quote, CR
// or LF; null is an empty field and an empty string is "". Errors go to stderr with exit
// status 1, a failed write to stdout included; a wrong command line exits with 2. "--" ends the
// options, for a file whose name starts with '-'.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "jet/database.h"

namespace {

constexpr const char* kUsage =
    "usage: jetsql FILE              list tables and saved queries\n"
    "       jetsql FILE NAME         print a table or saved query as CSV\n"
    "       jetsql FILE 'SELECT ...' print the result of a statement as CSV\n"
    "       jetsql --system FILE NAME print a system table (MSysObjects, ...) as CSV\n"
    "       jetsql FILE 'INSERT ...' add, change (UPDATE) or delete (DELETE) rows\n"
    "       jetsql --help | --version\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "jetsql: %s\n", message.c_str());
    return 1;
}

int g_writeError = 0;  // errno of the first failed write to stdout

// Writes `text` to stdout; false when any write so far has failed.
bool writeOut(std::string_view text) {
    errno = 0;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size() &&
        g_writeError == 0)
        g_writeError = errno != 0 ? errno : EIO;
    return std::ferror(stdout) == 0;
}

// Flushes stdout and reports a write that failed on the way (a full disk, a closed pipe):
// output that did not arrive must not end with status 0.
int finishOut() {
    errno = 0;
    if (std::fflush(stdout) != 0 && g_writeError == 0) g_writeError = errno != 0 ? errno : EIO;
    if (std::ferror(stdout) == 0 && g_writeError == 0) return 0;
    return fail(std::string("cannot write the output: ") +
                std::strerror(g_writeError != 0 ? g_writeError : EIO));
}

void writeField(std::string& out, const std::string& text, bool null) {
    if (null) return;
    if (text.empty() || text.find_first_of(",\"\r\n") != std::string::npos) {
        out += '"';
        for (char c : text) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
        return;
    }
    out += text;
}

// Whether `text` starts with the word `keyword` (lower case), in any case.
bool startsWithWord(std::string_view text, std::string_view keyword) {
    const std::size_t start = text.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string_view::npos || text.size() - start < keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        char c = text[start + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != keyword[i]) return false;
    }
    return text.size() - start == keyword.size() ||
           std::string_view(" \t\r\n\v\f[*").find(text[start + keyword.size()]) !=
               std::string_view::npos;
}

bool isStatement(std::string_view text) {
    return startsWithWord(text, "select");
}

bool isChange(std::string_view text) {
    return startsWithWord(text, "insert") || startsWithWord(text, "update") ||
           startsWithWord(text, "delete");
}

int printCsv(const jet::ResultSet& rows) {
    std::string out;
    const auto& columns = rows.columns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) out += ',';
        writeField(out, jet::toUtf8(columns[c].name), false);
    }
    out += '\n';
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += ',';
            auto value = rows.value(r, c);
            if (!value.ok()) {
                writeOut(out);
                std::fflush(stdout);
                return fail(value.status().message());
            }
            writeField(out, jet::toDisplayText(*value), jet::isNull(*value));
        }
        out += '\n';
        if (out.size() > (1u << 16)) {
            if (!writeOut(out)) return finishOut();
            out.clear();
        }
    }
    writeOut(out);
    return finishOut();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    bool system = false;
    if (!arguments.empty() && arguments[0] == "--system") {
        system = true;
        arguments.erase(arguments.begin());
    }
    if (!arguments.empty() && arguments[0] == "--") {
        arguments.erase(arguments.begin());
    } else if (!arguments.empty() && arguments[0].starts_with('-')) {
        if (arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help")) {
            writeOut(kUsage);
            return finishOut();
        }
        if (arguments.size() == 1 && arguments[0] == "--version") {
            writeOut("jetsql " KELVORA_VERSION "\n");
            return finishOut();
        }
        std::fprintf(stderr, "jetsql: unknown option %.*s\n%s",
                     static_cast<int>(arguments[0].size()), arguments[0].data(), kUsage);
        return 2;
    }
    if (arguments.empty() || arguments.size() > 2 || (system && arguments.size() != 2)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool changing = arguments.size() == 2 && isChange(arguments[1]);
    auto database =
        jet::Database::open(std::string(arguments[0]), changing ? jet::Database::Mode::readWrite
                                                                : jet::Database::Mode::readOnly);
    if (!database.ok()) return fail(database.status().message());
    // What the open noticed stopped nothing (a leftover journal on read-only media): said once.
    for (const std::string& notice : (*database)->notices())
        std::fprintf(stderr, "jetsql: note: %s\n", notice.c_str());
    if (changing) {
        auto changed = (*database)->change(jet::fromUtf8(arguments[1]));
        if (!changed.ok()) return fail(changed.status().message());
        writeOut(std::to_string(*changed) + (*changed == 1 ? " row changed\n" : " rows changed\n"));
        return finishOut();
    }

    if (arguments.size() == 1) {
        std::string out;
        for (const auto& name : (*database)->tableNames())
            out += "table " + jet::toUtf8(name) + "\n";
        for (const auto& query : (*database)->queries())
            out += "query " + jet::toUtf8(query.name) + " (" + query.kindName + ")\n";
        writeOut(out);
        return finishOut();
    }
    const std::string_view argument = arguments[1];
    const std::u16string text = jet::fromUtf8(argument);
    auto rows = system                  ? (*database)->openSystemTable(text)
                : isStatement(argument) ? (*database)->execute(text)
                                        : (*database)->openByName(text);
    if (!rows.ok()) return fail(rows.status().message());
    return printCsv(*rows);
}
