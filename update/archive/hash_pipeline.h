#pragma once
// SHA-256 of many files on a thread of its own, fed as their bytes are
// written: the next bytes inflate and reach the disk while the last ones are
// hashed, so a package's hashes cost little beyond its unpacking.
#include "sha256.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class HashPipeline {
public:
    HashPipeline();
    // Drops what is still queued and ends the worker; Finish first to have
    // every digest.
    ~HashPipeline();
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;

    // A file's bytes go between BeginFile and EndFile. Its digest lands in
    // *digest (none: the file's digest is of no use), which must stay in
    // place until Finish has returned.
    void BeginFile();
    void Add(const void* data, size_t size);
    void EndFile(Sha256Digest* digest);

    // Waits until every ended file is hashed; false when the platform failed
    // on any since the last Finish.
    bool Finish();

private:
    struct Piece {
        bool begins = false;              // the first piece of a file
        std::vector<unsigned char> bytes;
        bool ends = false;                // the last piece of a file
        Sha256Digest* digest = nullptr;   // where the last piece puts the digest
    };
    void Queue();
    void Work();
    void Hash(const Piece& piece);

    Piece m_filling;  // the caller's piece in the making, never shared

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Piece> m_queue;
    size_t m_queuedBytes = 0;
    bool m_working = false;   // the worker holds a piece
    bool m_stopping = false;
    bool m_failed = false;

    std::optional<Sha256> m_hash;  // the worker's: the file begun

    std::thread m_worker;  // last: it starts once the members above exist
};
