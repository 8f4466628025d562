#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <vector>

#include "platform/page_memory.h"
#include "platform/record_memory.h"

namespace kw {
namespace {

struct Piece {
    unsigned char* data;
    size_t bytes;
};

bool overlap(const Piece& a, const Piece& b) { return a.data < b.data + b.bytes && b.data < a.data + a.bytes; }

// Pieces of many sizes, small and large, alive at once: each starts on a
// line, none overlaps another, and each keeps what was written into it.
TEST(RecordMemory, PiecesAlignedApartAndKeepTheirBytes) {
    const size_t sizes[] = {1, 8, 63, 64, 65, 184, 368, 512, 4095, record_piece_limit, record_piece_limit + 1, 100000};
    std::vector<Piece> pieces;
    for (int round = 0; round < 40; ++round) {
        for (const size_t bytes : sizes) {
            auto* data = static_cast<unsigned char*>(take_record_memory(bytes));
            ASSERT_NE(data, nullptr);
            if (bytes <= record_piece_limit) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 64, 0u) << bytes;
            }
            std::memset(data, static_cast<int>(pieces.size() % 251), bytes);
            pieces.push_back({data, bytes});
        }
    }
    // Arrays of a huge page or more, each a mapping of its own.
    for (const size_t bytes : {huge_page_bytes, huge_page_bytes + 1, 2 * huge_page_bytes + 4096}) {
        auto* data = static_cast<unsigned char*>(take_record_memory(bytes));
        ASSERT_NE(data, nullptr);
        std::memset(data, static_cast<int>(pieces.size() % 251), bytes);
        pieces.push_back({data, bytes});
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = i + 1; j < pieces.size(); ++j) ASSERT_FALSE(overlap(pieces[i], pieces[j])) << i << " " << j;
        for (size_t k = 0; k < pieces[i].bytes; ++k) ASSERT_EQ(pieces[i].data[k], i % 251) << i;
    }
    for (const Piece& p : pieces) give_back_record_memory(p.data, p.bytes);
}

// A piece given back serves the next piece of its size in lines, and a
// piece of another size never gets it.
TEST(RecordMemory, APieceGivenBackServesItsSizeOnly) {
    void* a = take_record_memory(184);
    give_back_record_memory(a, 184);
    void* other = take_record_memory(384 + 64);
    EXPECT_NE(other, a);
    void* again = take_record_memory(130);  // three lines, as 184
    EXPECT_EQ(again, a);
    give_back_record_memory(other, 384 + 64);
    give_back_record_memory(again, 130);
}

// A deque on the allocator, grown and shrunk from both ends, holds its
// records where they were put.
TEST(RecordMemory, ADequeOnTheAllocatorKeepsItsRecords) {
    struct Record {
        int32_t fields[46];
    };
    std::deque<Record, RecordAllocator<Record>> records;
    std::vector<const Record*> places;
    for (int32_t i = 0; i < 20000; ++i) {
        Record r{};
        r.fields[0] = i;
        r.fields[45] = -i;
        records.push_back(r);
        places.push_back(&records.back());
    }
    for (int32_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(&records[static_cast<size_t>(i)], places[static_cast<size_t>(i)]);
        ASSERT_EQ(records[static_cast<size_t>(i)].fields[0], i);
        ASSERT_EQ(records[static_cast<size_t>(i)].fields[45], -i);
    }
    std::set<const Record*> distinct(places.begin(), places.end());
    EXPECT_EQ(distinct.size(), places.size());
    while (records.size() > 10) records.pop_front();
    EXPECT_EQ(records.front().fields[0], 19990);
}

}  // namespace
}  // namespace kw
