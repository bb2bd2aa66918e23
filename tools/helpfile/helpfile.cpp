// helpfile build SOURCE.txt OUT.tdb  writes a help file from its text source.
// helpfile dump FILE.tdb             prints a file's tables and records as a
//                                    source that `build` reads back.
// The source format is described in docs/helpfile-source.md.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tabledb/tabledb.h"

namespace {

const std::string settings_table = "Settings";
const std::string password_key = "Password";
const std::string app_name_key = "App Name";

// has_text tells a record without text lines from one whose first text line is empty; data is
// empty in both cases.
struct source_record {
    std::string key;
    std::string data;
    bool has_text = false;
};

struct source_table {
    std::string name;
    std::vector<source_record> records;
};

// Thrown by unescape and parse and caught in build, which prints it after the source's path; line
// counts from 1.
struct source_error {
    int line;
    std::string message;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns the escapes of one source line back into bytes. Anything but the listed escapes is an
// error, and line serves only to report it.
std::string unescape(const std::string& text, int line) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) throw source_error{line, "a backslash ends the line"};
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // A digit missing at the end of the text counts as -1, like a wrong character, so
            // nothing is read past the end.
            int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) throw source_error{line, "\\x needs two hex digits"};
            // \x41 gives 4 * 16 + 1 = 65, the letter A.
            out += char(high * 16 + low);
            // Moves to the second digit; the loop's own step then goes past it.
            i += 2;
            break;
        }
        default: throw source_error{line, std::string("unknown escape \\") + text[i]};
        }
    }
    return out;
}

// Printable ASCII stays as it is; a backslash, control bytes, bytes above 126
// and a blank at the end of the line (which editors like to drop) are escaped.
std::string escape(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, so that bytes above 127 compare as large values and give valid indices into
        // digits; byte 0xE9 becomes \xE9 from indices 14 and 9.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool last = i + 1 == bytes.size();
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c > 0x7E || (c == ' ' && last)) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// Reads line by line: a table line opens a table, a record line adds a record to the last table,
// and a | line adds text to the last record. The first error ends the reading with a source_error.
std::vector<source_table> parse(std::istream& in) {
    std::vector<source_table> tables;
    std::set<std::string> table_names;
    std::set<std::string> keys;  // of the table being read
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // a line end written on Windows
        if (raw.empty() || raw[0] == '#') continue;
        if (raw[0] == '|') {
            if (tables.empty() || tables.back().records.empty())
                throw source_error{line, "a text line before any record"};
            source_record& r = tables.back().records.back();
            // One blank after the bar belongs to the format and further ones to the data: a bar,
            // two blanks and "a" give a blank and "a".
            std::string text = unescape(raw.substr(raw.size() > 1 && raw[1] == ' ' ? 2 : 1), line);
            // The newline goes between text lines, not after the last: "| a" and "| b" give
            // "a\nb", and a final bare "|" is what makes data end in a newline.
            if (r.has_text) r.data += '\n';
            r.data += text;
            r.has_text = true;
            continue;
        }
        // Only the first blank separates, so names and keys may contain blanks; a word standing
        // alone has an empty value.
        std::size_t space = raw.find(' ');
        std::string word = raw.substr(0, space);
        std::string written = space == std::string::npos ? std::string() : raw.substr(space + 1);
        std::string value = unescape(written, line);
        if (word == "table") {
            // Names are compared after unescaping, so two spellings of one name count as
            // duplicates; the message shows the name as written.
            if (!table_names.insert(value).second) throw source_error{line, "a second table \"" + written + "\""};
            tables.push_back({value, {}});
            // Keys need to be unique only within their table.
            keys.clear();
        } else if (word == "record") {
            if (tables.empty()) throw source_error{line, "a record before any table"};
            if (!keys.insert(value).second) throw source_error{line, "a second record \"" + written + "\""};
            tables.back().records.push_back({value, {}, false});
        } else {
            throw source_error{line, "expected table, record, | or #, not \"" + word + "\""};
        }
    }
    return tables;
}

// The help file always has "Settings", first unless the source places it,
// with "Password" and "App Name" present.
void complete_settings(std::vector<source_table>& tables) {
    auto settings = std::find_if(tables.begin(), tables.end(),
                                 [](const source_table& t) { return t.name == settings_table; });
    // Inserting may move the tables, so the iterator is taken anew from insert.
    if (settings == tables.end()) settings = tables.insert(tables.begin(), source_table{settings_table, {}});
    for (const std::string& key : {password_key, app_name_key}) {
        bool present = std::any_of(settings->records.begin(), settings->records.end(),
                                   [&](const source_record& r) { return r.key == key; });
        // Added with empty data at the end; build sorts the records afterwards, so the place does
        // not matter.
        if (!present) settings->records.push_back({key, {}, false});
    }
}

void report_fatal(const std::string& message) { std::fprintf(stderr, "helpfile: database error: %s\n", message.c_str()); }

int build(const std::string& source_path, const std::string& out_path) {
    std::ifstream in(source_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "helpfile: cannot read %s\n", source_path.c_str());
        return 1;
    }
    std::vector<source_table> tables;
    try {
        // The whole source is parsed before the output file is touched, so a source error leaves
        // an existing help file as it was.
        tables = parse(in);
    } catch (const source_error& e) {
        std::fprintf(stderr, "%s:%d: %s\n", source_path.c_str(), e.line, e.message.c_str());
        return 1;
    }
    complete_settings(tables);

    // The result is ignored, since there may be no old file to remove.
    std::remove(out_path.c_str());
    if (tabledb::create_database(out_path) != tabledb::DB_OK) {
        std::fprintf(stderr, "helpfile: cannot create %s\n", out_path.c_str());
        return 1;
    }
    // Records go in in key order, so that a file built from its own dump is
    // the same file byte for byte.
    tabledb::begin_batch();
    for (source_table& t : tables) {
        // Keys are unique within a table, so sorting leaves just one possible order. The tables
        // themselves keep the order of the source.
        std::sort(t.records.begin(), t.records.end(),
                  [](const source_record& a, const source_record& b) { return a.key < b.key; });
        // insert_record names no table, so each table's records must follow its own create_table.
        tabledb::create_table(t.name);
        for (const source_record& r : t.records) tabledb::insert_record(r.key, r.data);
    }
    tabledb::commit_batch();
    tabledb::close_database();
    return 0;
}

int dump(const std::string& path) {
    if (tabledb::open_database(path) != tabledb::DB_OK) {
        std::fprintf(stderr, "helpfile: cannot open %s\n", path.c_str());
        return 1;
    }
    // The text is collected first and written at the end, so a fatal database error halfway prints
    // no partial dump.
    std::ostringstream out;
    for (const std::string& name : tabledb::table_list()) {
        out << "table " << escape(name) << '\n';
        tabledb::select_table(name);
        int n = tabledb::table_size();
        // Records are numbered from 1 to n.
        for (int k = 1; k <= n; ++k) {
            out << "record " << escape(tabledb::record_key(k)) << '\n';
            std::string data = tabledb::record_data(k);
            // Without a text line, parse gives the record empty data again.
            if (data.empty()) continue;
            std::size_t from = 0;
            for (;;) {
                std::size_t stop = data.find('\n', from);
                // Splits at each newline, the reverse of parse's joining: "a\n" becomes "| a" and
                // a bare "|", and the last piece is written even when empty.
                std::string line = data.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
                out << (line.empty() ? "|" : "| " + escape(line)) << '\n';
                if (stop == std::string::npos) break;
                from = stop + 1;
            }
        }
    }
    tabledb::close_database();
    std::string text = out.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing brings out write errors still held back by buffering, such as a full disk, and
    // turns them into exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// Exit code 0 means success, 1 a failed build or dump, and 2 a wrong command line.
int main(int argc, char** argv) {
    // Set before any database call, so that errors from the first one on are reported through it.
    tabledb::set_fatal_routine(report_fatal);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
        if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
    } catch (const tabledb::fatal_error&) {
        // Prints nothing itself; the message is left to report_fatal.
        return 1;
    }
    std::fprintf(stderr,
                 "usage: helpfile build SOURCE.txt OUT.tdb\n"
                 "       helpfile dump FILE.tdb\n");
    return 2;
}
