// The records of one table, kept in ascending key order and reached both by
// key and by position. The key and data bytes themselves stay in the
// database's image of its file; a record holds where they are.
//
// The records lie in a list of short sorted runs, so an insert or a delete
// moves at most one run's worth of entries and a position is found by a
// binary search over the runs' first positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tabledb/image.h"

namespace tabledb {

struct record {
    std::uint64_t key_at = 0;
    std::uint64_t data_at = 0;
    std::uint32_t key_size = 0;
    std::uint32_t data_size = 0;
    // The key's first eight bytes as a number (key_prefix), so that most
    // comparisons in a search read no key bytes from the image.
    std::uint64_t prefix = 0;
};

class record_list {
public:
    std::size_t size() const { return count_; }

    // The first position (from 0) whose key is not below `key`, and whether
    // the key there is `key` itself. `bytes` is the image the records point
    // into; every record's prefix must be that of its key.
    std::size_t lower_bound(const image& bytes, std::string_view key, bool& found) const;

    record& at(std::size_t position);
    const record& at(std::size_t position) const;
    // The record at `position`, for a reader going through the table in key
    // order: the key of a record a few positions on is fetched into the
    // cache meanwhile, since keys lie scattered over the image.
    const record& reading(std::size_t position, const image& bytes) const;
    // Whether every key in the list is below `key` (so for an empty list).
    bool ends_below(const image& bytes, std::string_view key) const;
    void insert(std::size_t position, const record& r);
    void erase(std::size_t position);
    // Appends a record whose key is above every key in the list.
    void push_back(const record& r);
    const record& back() const { return runs_.back().back(); }
    // Calls f(record&) for every record in key order.
    template <class F>
    void for_each(F f) {
        for (auto& run : runs_)
            for (auto& r : run) f(r);
    }
    template <class F>
    void for_each(F f) const {
        for (const auto& run : runs_)
            for (const auto& r : run) f(r);
    }

private:
    static constexpr std::size_t run_limit = 128;

    // Run index holding `position`, and the position within it.
    std::size_t locate(std::size_t position, std::size_t& offset) const;
    void shift_starts(std::size_t from_run, std::ptrdiff_t by);

    std::vector<std::vector<record>> runs_;  // each non-empty, in key order
    std::vector<std::size_t> starts_;        // position of each run's first record
    std::size_t count_ = 0;
};

inline std::string_view key_of(const image& bytes, const record& r) { return {bytes.at(r.key_at), r.key_size}; }
inline std::string_view data_of(const image& bytes, const record& r) { return {bytes.at(r.data_at), r.data_size}; }

// Unsigned byte order, a prefix before the longer text.
int compare_bytes(std::string_view a, std::string_view b);

// The first eight bytes of `key`, the first one highest, zeros past its end.
// Two keys whose prefixes differ are in the order of their prefixes; keys
// with the same prefix need their bytes compared ("a" and "a\0" share one).
std::uint64_t key_prefix(std::string_view key);

}  // namespace tabledb
