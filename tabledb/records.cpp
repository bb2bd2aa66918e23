/*
 * Searches and edits a sorted list held in runs. A search by key picks a run by its last key and
 * then looks inside it, comparing prefixes before key bytes; a search by position goes through
 * starts_. Both need runs_ and starts_ to match index for index, no run to be empty, and each
 * start to equal the total size of the runs before it, so every edit updates them together with
 * count_. Key order is not checked here: the caller must pass insert a position that keeps it.
 */
#include "tabledb/records.h"

#include <algorithm>
#include <cstring>

namespace tabledb {

int compare_bytes(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    // An empty view may hold a null pointer, which memcmp must not be given even for zero bytes.
    int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::uint64_t key_prefix(std::string_view key) {
    std::uint64_t prefix = 0;
    std::size_t n = std::min(key.size(), std::size_t(8));
    // "ab" gives 0x6162000000000000. The cast to unsigned char keeps bytes from 0x80 up from being
    // sign-extended over the bytes already shifted in.
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < n ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}

namespace {

// Whether the key of `r` is below `key`, whose prefix is given.
bool key_below(const image& bytes, const record& r, std::string_view key, std::uint64_t prefix) {
    return r.prefix != prefix ? r.prefix < prefix : compare_bytes(key_of(bytes, r), key) < 0;
}

// How far ahead reading() fetches: enough calls to cover a miss.
constexpr std::size_t read_ahead = 4;

}  // namespace

bool record_list::ends_below(const image& bytes, std::string_view key) const {
    return count_ == 0 || key_below(bytes, back(), key, key_prefix(key));
}

std::size_t record_list::lower_bound(const image& bytes, std::string_view key, bool& found) const {
    found = false;
    std::uint64_t prefix = key_prefix(key);
    auto below = [&](const record& r) { return key_below(bytes, r, key, prefix); };
    // The first run whose last key is not below `key` holds the answer.
    auto run = std::partition_point(runs_.begin(), runs_.end(),
                                    [&](const std::vector<record>& r) { return below(r.back()); });
    if (run == runs_.end()) return count_;
    // This can't reach run->end(), because the run's last key is known not to be below `key`; so
    // `in` may be read without a check.
    auto in = std::partition_point(run->begin(), run->end(), below);
    found = in->prefix == prefix && compare_bytes(key_of(bytes, *in), key) == 0;
    return starts_[std::size_t(run - runs_.begin())] + std::size_t(in - run->begin());
}

std::size_t record_list::locate(std::size_t position, std::size_t& offset) const {
    // With starts 0, 128, 200 and position 130, upper_bound stops at index 2, so the run is 1 and
    // the offset 2. The list must not be empty, or the subtraction wraps.
    std::size_t run = std::size_t(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    offset = position - starts_[run];
    return run;
}

record& record_list::at(std::size_t position) {
    std::size_t offset;
    std::size_t run = locate(position, offset);
    return runs_[run][offset];
}

const record& record_list::at(std::size_t position) const {
    std::size_t offset;
    std::size_t run = locate(position, offset);
    return runs_[run][offset];
}

const record& record_list::reading(std::size_t position, const image& bytes) const {
    std::size_t offset;
    std::size_t run = locate(position, offset);
    const std::vector<record>& in = runs_[run];
    const record* ahead = nullptr;
    if (offset + read_ahead < in.size())
        ahead = &in[offset + read_ahead];
    else if (run + 1 < runs_.size() && offset + read_ahead - in.size() < runs_[run + 1].size())
        ahead = &runs_[run + 1][offset + read_ahead - in.size()];
    if (ahead) __builtin_prefetch(bytes.at(ahead->key_at));
    return in[offset];
}

void record_list::shift_starts(std::size_t from_run, std::ptrdiff_t by) {
    for (std::size_t i = from_run; i < starts_.size(); ++i) starts_[i] = std::size_t(std::ptrdiff_t(starts_[i]) + by);
}

void record_list::push_back(const record& r) {
    if (runs_.empty() || runs_.back().size() >= run_limit) {
        runs_.emplace_back();
        starts_.push_back(count_);
    }
    runs_.back().push_back(r);
    ++count_;
}

void record_list::insert(std::size_t position, const record& r) {
    // Handled before locate, which has no run to find in an empty list.
    if (position == count_) {
        push_back(r);
        return;
    }
    std::size_t offset;
    std::size_t run = locate(position, offset);
    std::vector<record>& into = runs_[run];
    into.insert(into.begin() + std::ptrdiff_t(offset), r);
    ++count_;
    shift_starts(run + 1, 1);
    // At 257 records the lower run keeps 128 and the upper gets 129.
    if (into.size() > 2 * run_limit) {
        // Split the run in halves so that inserts stay cheap.
        std::vector<record> upper(into.begin() + std::ptrdiff_t(run_limit), into.end());
        into.resize(run_limit);
        // This may move the runs in memory, so `into` must not be used afterwards.
        runs_.insert(runs_.begin() + std::ptrdiff_t(run + 1), std::move(upper));
        starts_.insert(starts_.begin() + std::ptrdiff_t(run + 1), starts_[run] + run_limit);
    }
}

void record_list::erase(std::size_t position) {
    std::size_t offset;
    std::size_t run = locate(position, offset);
    std::vector<record>& from = runs_[run];
    from.erase(from.begin() + std::ptrdiff_t(offset));
    --count_;
    shift_starts(run + 1, -1);
    // An empty run has to go, since back() and lower_bound read the last record of a run
    // unchecked.
    if (from.empty()) {
        runs_.erase(runs_.begin() + std::ptrdiff_t(run));
        starts_.erase(starts_.begin() + std::ptrdiff_t(run));
    } else if (run + 1 < runs_.size() && from.size() + runs_[run + 1].size() <= run_limit) {
        // Merge small neighbours so that many deletes don't leave many tiny runs.
        std::vector<record>& next = runs_[run + 1];
        // A merged run holds at most 128 records, far from the 257 that cause a split, so inserts
        // and deletes in turn don't keep splitting and merging it.
        from.insert(from.end(), next.begin(), next.end());
        runs_.erase(runs_.begin() + std::ptrdiff_t(run + 1));
        starts_.erase(starts_.begin() + std::ptrdiff_t(run + 1));
    }
}

}  // namespace tabledb
