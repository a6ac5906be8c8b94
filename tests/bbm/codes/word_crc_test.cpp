// The block-head check word: the table's defining entries, the reference heads, and the sliced
// update against the four-round definition over random words.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codes/WordCrc.h"

namespace {

// Straight from the definition: four dependent table steps per word.
uint32_t Definition(const std::vector<uint32_t>& w) {
    const uint32_t* t = codes::WordCrcTable();
    uint32_t c = ~w[0];
    for (size_t i = 1; i < w.size(); ++i) {
        for (int k = 0; k < 4; ++k) c = t[c & 0xFFu] ^ (c >> 8);
        c ^= w[i];
    }
    return ~c;
}

TEST(WordCrc, TableIsTheMsbFirstCrc32Table) {
    const uint32_t* t = codes::WordCrcTable();
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[1], 0x04C11DB7u);
    EXPECT_EQ(t[128], 0x690CE0EEu);
    EXPECT_EQ(t[255], 0xB1F740B4u);
}

TEST(WordCrc, ReferenceHeads) {
    struct Case {
        const char* what;
        std::vector<uint32_t> first;  // the head's leading words, zeros up to word 32766
        uint32_t want;
    };
    const Case cases[] = {
        {"version 1, three blocks at 3, 4, 5", {1, 3, 4, 5}, 0x79FB8CE6u},
        {"all zero", {}, 0xEF433FF2u},
        {"version 1, no blocks", {1}, 0x6EC7E792u},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> head(32767, 0);
        std::copy(c.first.begin(), c.first.end(), head.begin());
        EXPECT_EQ(codes::WordCheck(head.data(), head.size()), c.want) << c.what;
        EXPECT_EQ(codes::crc32word(head.data(), head.size() * 4), c.want) << c.what;
    }
}

TEST(WordCrc, SlicedUpdateEqualsTheDefinition) {
    std::mt19937 rng(75);
    for (size_t n : {1u, 2u, 3u, 17u, 1000u}) {
        std::vector<uint32_t> w(n);
        for (auto& x : w) x = static_cast<uint32_t>(rng());
        EXPECT_EQ(codes::WordCheck(w.data(), n), Definition(w)) << n;
    }
}

TEST(WordCrc, PartWordLengthsAreRefused) {
    const uint32_t w[2] = {1, 2};
    EXPECT_EQ(codes::crc32word(w, 7), 0xFFFFFFFFu);
    EXPECT_EQ(codes::crc32word(w, 0), 0xFFFFFFFFu);
    EXPECT_EQ(codes::crc32word(w, 8), codes::WordCheck(w, 2));
}

}  // namespace
