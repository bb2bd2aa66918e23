// Password records: each made with a salt of its own, read as a hash only
// within the iteration cap, and records crafted by hand refused by File Open
// with the refused file closed and the editor's own file kept current.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/password.h"
#include "support.h"
#include "support_tree.h"
#include "tabledb/tabledb.h"

namespace {

using support::Answer;
using support::Seen;

// The record's four parts between its '$' signs.
std::vector<std::string> parts_of(const std::string& record) {
    std::vector<std::string> parts(1);
    for (char c : record) {
        if (c == '$')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

TEST(PasswordRecords, TwoRecordsForOnePasswordHaveSaltsAndHashesOfTheirOwn) {
    const std::string first = editor::password_record("same password", 1000);
    const std::string second = editor::password_record("same password", 1000);
    const std::vector<std::string> a = parts_of(first), b = parts_of(second);
    ASSERT_EQ(a.size(), 4u) << first;
    ASSERT_EQ(b.size(), 4u) << second;
    EXPECT_EQ(a[0], "pbkdf2-sha256");
    EXPECT_EQ(a[1], "1000");
    EXPECT_EQ(a[2].size(), 32u) << "a salt of 16 bytes";
    EXPECT_NE(a[2], b[2]) << "the salts differ";
    EXPECT_NE(a[3], b[3]) << "and so do the hashes";
    for (const std::string& record : {first, second}) {
        EXPECT_TRUE(editor::password_matches(record, "same password"));
        EXPECT_FALSE(editor::password_matches(record, "Same password"));
    }
}

// A record over the cap is no hash of ours: it is compared as plain text, so
// the password it was made from does not open the file and the check costs
// nothing.
TEST(PasswordRecords, ACountOverAMillionIsNoHash) {
    const std::string over_cap = editor::password_record("pw", 1000001);
    EXPECT_FALSE(editor::password_matches(over_cap, "pw"));
    EXPECT_TRUE(editor::password_matches(over_cap, over_cap));
}

// Records that an editor of ours never writes, each a near miss of a hash of
// "pw" or far larger than any hash.
struct Crafted {
    const char* name;
    std::string record;
};

std::vector<Crafted> crafted_records() {
    const std::vector<std::string> good = parts_of(editor::password_record("pw", 1000));
    auto with = [&](std::string count, std::string salt, std::string hash) {
        return "pbkdf2-sha256$" + count + "$" + salt + "$" + hash;
    };
    std::string upper_hash = good[3];
    for (char& c : upper_hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t huge = 60 << 20;
    return {
        {"60 MiB of $", std::string(huge, '$')},
        {"the method, then 60 MiB of $", "pbkdf2-sha256" + std::string(huge, '$')},
        {"a hash with 60 MiB of salt", with("1000", std::string(huge, 'a'), good[3])},
        {"a count of nine digits", with("100000000", good[2], good[3])},
        {"a count with a leading zero", with("01000", good[2], good[3])},
        {"a count of zero", with("0", good[2], good[3])},
        {"a count with a sign", with("+1000", good[2], good[3])},
        {"a salt of odd length", with("1000", good[2] + "a", good[3])},
        {"an empty salt", with("1000", "", good[3])},
        {"a hash in capitals", with("1000", good[2], upper_hash)},
        {"a hash one byte short", with("1000", good[2], good[3].substr(2))},
        {"a fifth part", with("1000", good[2], good[3]) + "$00"},
    };
}

class CraftedPasswordTest : public support::EditorTest {};

TEST_F(CraftedPasswordTest, FileOpenRefusesThemAndKeepsTheEditorsFile) {
    const std::string previous = dir.path("previous.tdb");
    support::write_file(previous, support::help_file("", "Previous", {{"Old", {}}}));
    const std::string path = dir.path("crafted.tdb");
    support::open_in_editor(previous);
    for (const Crafted& c : crafted_records()) {
        SCOPED_TRACE(c.name);
        support::write_file(path, support::help_file(c.record, "Crafted", {{"Inside", {}}}));
        support::answer_file_dialogs({path});
        auto seen = support::answering({support::prompt_answer(Answer::Ok, "pw"), support::box_ok()},
                                       [] { support::click(editor::File_Open); });
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].kind, Seen::Prompt);
        EXPECT_EQ(seen[0].title, "Password Protected");
        EXPECT_EQ(seen[1].kind, Seen::MessageBox);
        EXPECT_EQ(seen[1].title, "Database Error");
        EXPECT_EQ(seen[1].text, "Invalid password");
        EXPECT_FALSE(seen[1].unexpected);

        EXPECT_EQ(editor::current_file, previous);
        EXPECT_EQ(tk::getText(editor::MainWin), "Tomecraft - Previous");
        EXPECT_EQ(support::tree_lines(editor::TopicTV), (std::vector<std::string>{"Old"}));
        EXPECT_EQ(tabledb::table_list(), (std::vector<std::string>{"Settings", "Old"}))
            << "the editor's own file is the current database";
        EXPECT_NE(tabledb::select_database(path), tabledb::DB_OK) << "the refused file is closed";
        tabledb::select_database(previous);
        support::HeldByOtherProcess other(path);
        EXPECT_TRUE(other.holding()) << "nothing holds the refused file any more";
    }
}

}  // namespace
