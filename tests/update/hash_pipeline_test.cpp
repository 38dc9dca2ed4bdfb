// The hashing thread: every file's digest is the SHA-256 of its bytes,
// whatever the pieces they were fed in, however far the worker falls
// behind; a file ended without a target does not spill into the next.
#include "update/archive/hash_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

Sha256Digest Direct(const std::string& bytes)
{
    Sha256 hash;
    Sha256Digest digest = {};
    EXPECT_TRUE(hash.Add(bytes.data(), bytes.size()));
    EXPECT_TRUE(hash.Finish(digest));
    return digest;
}

std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

}  // namespace

TEST(HashPipeline, EachFilesDigestIsItsSha256WhateverThePieces)
{
    const size_t kMiB = 1024 * 1024;
    // Around the worker's 1 MiB pieces, and more than its 8 MiB queue in all.
    const size_t sizes[] = {0, 1, 16384, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 5, 100, 0, 9 * kMiB};
    const size_t feeds[] = {1, 16384, 65536, 5 * kMiB};  // bytes per Add
    for (size_t feed : feeds) {
        SCOPED_TRACE(feed);
        HashPipeline pipeline;
        std::vector<std::string> files;
        std::deque<Sha256Digest> digests;
        for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
            if (feed == 1 && sizes[i] > kMiB + 1)
                continue;  // byte by byte only where the boundaries are
            files.push_back(Bytes(sizes[i], static_cast<unsigned>(i)));
            digests.emplace_back();
            pipeline.BeginFile();
            for (size_t at = 0; at < files.back().size(); at += feed)
                pipeline.Add(files.back().data() + at, std::min(feed, files.back().size() - at));
            pipeline.EndFile(&digests.back());
        }
        ASSERT_TRUE(pipeline.Finish());
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(digests[i], Direct(files[i])) << "file " << i;
    }
}

TEST(HashPipeline, AFileEndedWithoutATargetLeavesTheNextWhole)
{
    HashPipeline pipeline;
    const std::string dropped = Bytes(2 * 1024 * 1024 + 3, 1);
    const std::string kept = "abc";
    Sha256Digest digest = {};
    pipeline.BeginFile();
    pipeline.Add(dropped.data(), dropped.size());
    pipeline.EndFile(nullptr);
    pipeline.BeginFile();
    pipeline.Add(kept.data(), kept.size());
    pipeline.EndFile(&digest);
    ASSERT_TRUE(pipeline.Finish());
    EXPECT_EQ(digest, Direct(kept));
    // The published SHA-256 of "abc", so the comparison above is no tautology.
    const unsigned char abc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                   0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                   0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), abc));
}
