#include "tabledb/tabledb.h"

#include <cstdio>

namespace tabledb {

namespace {

fatal_routine fatal_handler = nullptr;

[[noreturn]] void fatal(const std::string& message) {
    if (fatal_handler) fatal_handler(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
    throw fatal_error(message);
}

}  // namespace

int create_database(const std::string&) { return DB_OPEN_FAIL; }
int open_database(const std::string&) { return DB_OPEN_FAIL; }
int select_database(const std::string&) { return DB_OPEN_FAIL; }
void close_database() {}
int create_table(const std::string&) { fatal("no current database"); }
int select_table(const std::string&) { fatal("no current database"); }
void rename_table(const std::string&, const std::string&) { fatal("no current database"); }
void delete_table(const std::string&) { fatal("no current database"); }
std::vector<std::string> table_list() { fatal("no current database"); }
int find_key(const std::string&) { fatal("no current database"); }
int insert_record(const std::string&, const std::string&) { fatal("no current database"); }
void delete_record(int) { fatal("no current database"); }
void replace_data(int, const std::string&) { fatal("no current database"); }
std::string record_key(int) { fatal("no current database"); }
std::string record_data(int) { fatal("no current database"); }
int table_size() { fatal("no current database"); }
void set_fatal_routine(fatal_routine routine) { fatal_handler = routine; }
void begin_batch() { fatal("no current database"); }
void commit_batch() { fatal("no current database"); }

}  // namespace tabledb
