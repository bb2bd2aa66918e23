// Long random sequences of changes against a model, with the file reopened
// now and then: the content always matches, and the file stays within twice
// its live bytes plus 1 MiB after every call, beside its header and the space
// made ahead.
#include <random>

#include "support.h"
#include "tabledb/crc32c.h"
#include "tabledb/format.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

class Model : public testdb::Folder {};

// What a file may hold beside its log: the header, and the space made ahead
// of a frame that grew the file, to a whole page.
constexpr std::uintmax_t beside_the_log = format::header_size + format::space_ahead + format::page_size;

TEST_F(Model, RandomChangesMatchTheModelAndTheFileStaysWithinItsBound) {
    std::string file = path("model.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    testdb::model m;
    std::mt19937 rng(99);
    std::uintmax_t largest = 0;
    int shrinks = 0;
    for (int i = 0; i < 3000; ++i) {
        testdb::unit u = testdb::random_unit(rng, m);
        std::uintmax_t before = std::filesystem::file_size(file);
        ASSERT_TRUE(testdb::perform(u)) << testdb::encode(u);
        testdb::apply(m, u);
        std::uintmax_t size = std::filesystem::file_size(file);
        ASSERT_LE(size, 2 * testdb::live_bytes(m) + (1u << 20) + beside_the_log) << "after change " << i;
        largest = std::max(largest, size);
        shrinks += size < before;
        if (i % 250 == 249) {
            ASSERT_EQ(testdb::read_database(), m) << "before reopening, change " << i;
            close_database();
            ASSERT_EQ(open_database(file), DB_OK);
            ASSERT_EQ(testdb::read_database(), m) << "after reopening, change " << i;
        }
    }
    EXPECT_GT(shrinks, 3);  // the sequence made the file compact several times
    EXPECT_GT(largest, std::uintmax_t(1u << 20));
}

TEST_F(Model, ALargeFileOfSmallRecordsKeepsItsBoundUnderEdits) {
    // Live bytes above 1 MiB, so that the bound is twice the live bytes.
    std::string file = path("large.tdb");
    ASSERT_EQ(create_database(file), DB_OK);
    create_table("t");
    begin_batch();
    for (int k = 0; k < 6000; ++k) insert_record("key " + std::to_string(k), std::string(300, 'a'));
    commit_batch();
    testdb::model m{{{"t", testdb::read_database().tables.at(0).second}}};
    std::mt19937 rng(5);
    std::size_t live = testdb::live_bytes(m);
    for (int i = 0; i < 6000; ++i) {
        int n = 1 + int(rng() % 6000);
        std::string data(rng() % 600, char('a' + i % 26));
        replace_data(n, data);
        std::string& held = m.tables[0].second[std::size_t(n - 1)].second;
        live = live - held.size() + data.size();
        held = data;
        ASSERT_LE(std::filesystem::file_size(file), 2 * live + (1u << 20) + beside_the_log) << "after change " << i;
    }
    close_database();
    ASSERT_EQ(open_database(file), DB_OK);
    EXPECT_EQ(testdb::read_database(), m);
}

TEST(Checksum, KnownValuesAndBothWaysOfComputingAgree) {
    EXPECT_EQ(crc32c(0, "123456789", 9), 0xE3069283u);
    EXPECT_EQ(crc32c_portable(0, "123456789", 9), 0xE3069283u);
    EXPECT_EQ(crc32c(0, "", 0), 0u);
    std::string zeros(32, '\0');
    EXPECT_EQ(crc32c(0, zeros.data(), zeros.size()), 0x8A9136AAu);
    std::mt19937 rng(1);
    std::string bytes(300, '\0');
    for (char& c : bytes) c = char(rng());
    for (std::size_t from = 0; from < 9; ++from)
        for (std::size_t n = 0; from + n <= bytes.size(); n += 1 + n / 8) {
            std::uint32_t whole = crc32c(0, bytes.data() + from, n);
            EXPECT_EQ(crc32c_portable(0, bytes.data() + from, n), whole);
            std::size_t half = n / 2;
            EXPECT_EQ(crc32c(crc32c(0, bytes.data() + from, half), bytes.data() + from + half, n - half), whole);
        }
    // Long buffers go through lanes side by side where the processor can.
    std::string big(100000, '\0');
    for (char& c : big) c = char(rng());
    for (std::size_t n : {12287u, 12288u, 12289u, 24583u, 99991u})
        EXPECT_EQ(crc32c(7, big.data() + 3, n), crc32c_portable(7, big.data() + 3, n)) << n;
}

}  // namespace
