// Power loss: a recorded workload (changes of one page and of many, a batch,
// a close, a compaction) is played back onto a model of the disk, and every
// state a power cut can leave between two syncs (the unsynced writes dropped,
// kept, cut at a page, with one page missing or only one page there, the size
// extended with zeros) must open as an acknowledged state. Damage to bytes
// that were synced (bit flips, zeros, cuts) must be refused, the file left as
// it was.
#include <algorithm>
#include <functional>

#include "support.h"
#include "tabledb/file_io.h"
#include "tabledb/format.h"
#include "tabledb/tabledb.h"

using namespace tabledb;

namespace {

constexpr std::size_t page = 4096;

using events = std::vector<io::fault::event>;

void apply(std::string& disk, const io::fault::event& e) {
    if (e.kind == io::fault::event::write) {
        if (disk.size() < e.offset + e.bytes.size()) disk.resize(e.offset + e.bytes.size(), '\0');
        disk.replace(e.offset, e.bytes.size(), e.bytes);
    } else if (e.kind == io::fault::event::truncate) {
        disk.resize(e.offset, '\0');
    }
}

// What the disk holds at one instant, and the models a file of those bytes
// may open as.
struct disk_state {
    std::string what;
    std::string bytes;
    std::vector<testdb::model> allowed;
};

// One durable change of the workload, or a close and open again.
struct step {
    const char* what;
    std::function<void()> run;
};

std::string filled(std::size_t n, char c) {
    std::string s(n, c);
    for (std::size_t i = 0; i < n; i += 97) s[i] = char('A' + i % 26);
    return s;
}

class PowerLoss : public testdb::Folder {
protected:
    void TearDown() override {
        io::fault::record(false);
        io::fault::take_recorded();
        Folder::TearDown();
    }

    // Plays the workload from a closed start file; the disk events of each
    // step, and the model after it.
    void record_workload() {
        file = path("p.tdb");
        ASSERT_EQ(create_database(file), DB_OK);
        create_table("t");
        for (const char* key : {"a", "b", "c"}) insert_record(key, std::string("start ") + key);
        close_database();
        start = testdb::read_file(file);

        auto reopen = [this] {
            close_database();
            ASSERT_EQ(open_database(file), DB_OK);
        };
        auto in_t = [] { ASSERT_EQ(select_table("t"), DB_OK); };
        const std::vector<step> steps = {
            {"open", [this] { ASSERT_EQ(open_database(file), DB_OK); }},
            {"a one-page insert", [&] { in_t(), insert_record("one", "1"); }},
            {"a many-page insert", [&] { in_t(), insert_record("two", filled(10000, 'w')); }},
            {"a batch", [&] {
                 begin_batch();
                 create_table("b");
                 for (int i = 0; i < 3; ++i) insert_record(std::string("k").append(std::to_string(i)), filled(3000, char('p' + i)));
                 in_t(), replace_data(find_key("a"), "batched");
                 commit_batch();
             }},
            {"a many-page replace", [&] { in_t(), replace_data(find_key("two"), filled(12000, 'x')); }},
            {"a delete", [&] { in_t(), delete_record(find_key("one")); }},
            {"a close and an open", reopen},
            {"data ending in a zero byte", [&] { in_t(), replace_data(find_key("b"), std::string("zero\0", 5)); }},
            {"a compaction", [] { compact_database(); }},
            {"an insert after the compaction", [&] { in_t(), insert_record("after", filled(6000, 'y')); }},
            {"a table created", [] { create_table("gone"); }},
            {"a table deleted (its frame ends in 0)", [] { delete_table("gone"); }},
            {"the last close", [] { close_database(); }},
        };
        io::fault::take_recorded();
        io::fault::record(true);
        testdb::model m;
        for (const step& s : steps) {
            s.run();
            if (HasFatalFailure()) return;
            if (std::string(s.what) != "the last close") m = testdb::read_database();
            recorded.push_back(io::fault::take_recorded());
            models.push_back(m);
            names.push_back(s.what);
        }
        io::fault::record(false);
    }

    // The disk after the first `n` steps, every event of them on it.
    std::string disk_after(std::size_t n) const {
        std::string disk = start;
        for (std::size_t i = 0; i < n; ++i)
            for (const auto& e : recorded[i]) apply(disk, e);
        return disk;
    }

    // The states a power cut can leave during each step: between two syncs
    // the writes after the first may reach the disk in any part, page by page.
    std::vector<disk_state> crash_states() const {
        std::vector<disk_state> states;
        std::string disk = start;
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            testdb::model before = i == 0 ? start_model() : models[i - 1];
            std::vector<testdb::model> allowed{before, models[i]};
            const events& ev = recorded[i];
            std::size_t from = 0;
            while (from < ev.size()) {
                std::size_t to = from;
                while (to < ev.size() && ev[to].kind != io::fault::event::sync) ++to;
                add_segment(states, std::string(names[i]) + ", events " + std::to_string(from) + " to " +
                                        std::to_string(to),
                            disk, events(ev.begin() + std::ptrdiff_t(from), ev.begin() + std::ptrdiff_t(to)), allowed);
                for (std::size_t k = from; k < to; ++k) apply(disk, ev[k]);
                from = to + 1;  // past the sync
            }
        }
        return states;
    }

    static void add_segment(std::vector<disk_state>& states, const std::string& what, const std::string& synced,
                            const events& unsynced, const std::vector<testdb::model>& allowed) {
        auto add = [&](const std::string& how, std::string bytes) {
            states.push_back({what + ": " + how, std::move(bytes), allowed});
        };
        std::string all = synced;
        for (const auto& e : unsynced) apply(all, e);
        add("all dropped", synced);
        if (unsynced.empty()) return;
        add("all kept", all);
        std::string longer = synced;
        longer.resize(std::max(synced.size(), all.size()), '\0');
        add("the size extended with zeros", longer);

        std::string before = synced;
        for (std::size_t k = 0; k < unsynced.size(); ++k) {
            const auto& e = unsynced[k];
            if (e.kind == io::fault::event::write) {
                // The pages this write covers, as the file's pages.
                std::uint64_t first = e.offset / page * page, end = e.offset + e.bytes.size();
                std::vector<std::uint64_t> bounds;
                for (std::uint64_t p = first; p < end; p += page) bounds.push_back(p);
                for (std::size_t b = 0; b < bounds.size(); ++b) {
                    std::uint64_t lo = std::max<std::uint64_t>(bounds[b], e.offset);
                    std::uint64_t hi = std::min<std::uint64_t>(bounds[b] + page, end);
                    std::string piece = e.bytes.substr(lo - e.offset, hi - lo);
                    std::string old = before.size() >= hi ? before.substr(lo, hi - lo) : std::string();
                    if (piece == old || (old.empty() && piece.find_first_not_of('\0') == std::string::npos &&
                                         b != 0 && b + 1 != bounds.size()))
                        continue;  // a page of zeros in the middle of new space: like its neighbours
                    std::string tag = "write " + std::to_string(k) + " page " + std::to_string(bounds[b] / page);
                    // Cut at this page: the write's bytes before it, nothing after.
                    std::string cut = before;
                    apply(cut, {io::fault::event::write, e.offset, e.bytes.substr(0, lo - e.offset)});
                    add(tag + ", cut there", cut);
                    // Everything but this page, which keeps what it held (zeros past the old end).
                    std::string holed = all;
                    std::string was = before;
                    was.resize(std::max<std::size_t>(was.size(), hi), '\0');
                    holed.replace(lo, hi - lo, was.substr(lo, hi - lo));
                    add(tag + " missing", holed);
                    // Only this page, the size as the write made it.
                    std::string only = before;
                    only.resize(std::max<std::size_t>(only.size(), all.size()), '\0');
                    only.replace(lo, hi - lo, piece);
                    add(tag + " alone", only);
                }
            }
            apply(before, e);
        }
    }

    static testdb::model start_model() {
        return testdb::model{{{"t", {{"a", "start a"}, {"b", "start b"}, {"c", "start c"}}}}};
    }

    std::string file, start;
    std::vector<events> recorded;
    std::vector<testdb::model> models;
    std::vector<const char*> names;
};

using testdb::frame_at;
using testdb::frames_of;

struct damage {
    std::string what;
    std::string bytes;
};

// Bit flips and zeros in the given frames, and cuts when the file was
// closed: a file cut after a crash may be one whose last change was torn.
void damage_frames(std::vector<damage>& out, const std::string& what, const std::string& bytes,
                   const std::vector<frame_at>& frames, bool cuts) {
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const frame_at& fr = frames[f];
        std::string name = what + " frame " + std::to_string(f);
        std::vector<std::size_t> spots;
        for (std::size_t i = 0; i < format::frame_head_size; ++i) spots.push_back(fr.at + i);
        for (std::size_t i = format::frame_head_size; i < fr.size; i += std::max<std::size_t>(1, fr.size / 7))
            spots.push_back(fr.at + i);
        spots.push_back(fr.at + fr.size - 1);
        for (std::size_t spot : spots) {
            for (unsigned char bit : {0x01, 0x80}) {
                std::string b = bytes;
                b[spot] = char(b[spot] ^ bit);
                out.push_back({name + " bit " + std::to_string(int(bit)) + " flipped at " + std::to_string(spot), b});
            }
        }
        for (std::size_t cut : {fr.at + 5, fr.at + fr.size / 2, fr.at + fr.size * 6 / 10, fr.at + fr.size - 1})
            if (cuts) out.push_back({name + " cut at " + std::to_string(cut), bytes.substr(0, cut)});
        // Zeros: the head alone, the second half, and each page the frame touches.
        std::string head = bytes;
        std::fill_n(head.begin() + std::ptrdiff_t(fr.at), format::frame_head_size, '\0');
        out.push_back({name + " head zeroed", head});
        std::string half = bytes;
        std::fill(half.begin() + std::ptrdiff_t(fr.at + fr.size / 2), half.begin() + std::ptrdiff_t(fr.at + fr.size), '\0');
        out.push_back({name + " second half zeroed", half});
        for (std::size_t p = fr.at / page * page; p < fr.at + fr.size; p += page) {
            std::string z = bytes;
            std::size_t lo = std::max(p, fr.at), hi = std::min(p + page, fr.at + fr.size);
            if (bytes.find_first_not_of('\0', lo) >= hi) continue;  // already zeros
            std::fill(z.begin() + std::ptrdiff_t(lo), z.begin() + std::ptrdiff_t(hi), '\0');
            out.push_back({name + " page " + std::to_string(p / page) + " zeroed", z});
        }
    }
}

// Every state a power cut leaves opens as an acknowledged one; damage to
// synced bytes is refused and the file left as it was.
TEST_F(PowerLoss, TornChangesOpenAsTheStateBeforeAndDamageIsRefused) {
    record_workload();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<disk_state> states = crash_states();
    ASSERT_GT(states.size(), 100u);
    std::string copy = path("state.tdb");
    for (const disk_state& s : states) {
        SCOPED_TRACE(s.what);
        testdb::write_file(copy, s.bytes);
        int opened = open_database(copy);
        EXPECT_EQ(opened, DB_OK);
        if (opened == DB_OK) {
            testdb::model found = testdb::read_database();
            bool ok = std::find(s.allowed.begin(), s.allowed.end(), found) != s.allowed.end();
            EXPECT_TRUE(ok) << testdb::describe(found);
            close_database();
        }
    }

    std::vector<damage> cases;
    // A cleanly closed file: every byte of its log was synced before the close.
    const std::string closed = disk_after(recorded.size());
    damage_frames(cases, "closed:", closed, frames_of(closed), true);
    // The writer died after its last change: each frame but the last is
    // followed by more of the log, so none of them can be a torn change.
    const std::string crashed = disk_after(recorded.size() - 1);
    std::vector<frame_at> frames = frames_of(crashed);
    ASSERT_GE(frames.size(), 3u);
    frames.pop_back();
    damage_frames(cases, "crashed:", crashed, frames, false);
    // The frame at the log's start after a compaction, cut as a copy that stopped short.
    const std::string compacted = disk_after(9);
    std::vector<frame_at> first = frames_of(compacted);
    ASSERT_FALSE(first.empty());
    for (int percent : {10, 60, 99})
        cases.push_back({"compacted: cut at " + std::to_string(percent) + "% of the first frame",
                         compacted.substr(0, first[0].at + first[0].size * std::size_t(percent) / 100)});

    set_fatal_routine([](const std::string&) {});
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        testdb::write_file(copy, d.bytes);
        int opened = open_database(copy);
        EXPECT_EQ(opened, DB_OPEN_FAIL);
        if (opened == DB_OK) close_database();
        EXPECT_TRUE(testdb::read_file(copy) == d.bytes);
    }
}

}  // namespace
