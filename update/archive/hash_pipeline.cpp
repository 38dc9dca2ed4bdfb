/*
 * The caller fills one piece at a time and queues it whole; one worker thread pops pieces in order
 * and feeds them to a single running SHA-256, which a begins piece restarts and an ends piece
 * finishes into that piece's digest pointer. The lock guards the queue, its byte count and the
 * flags, and Finish waits until the queue is empty and the worker holds nothing.
 */
#include "hash_pipeline.h"

#include <utility>

namespace {

// Large enough that handing a piece over costs little beside hashing it;
// small enough that the queue stays a few pieces of memory.
constexpr size_t kPieceBytes = 1024 * 1024;
constexpr size_t kMostQueuedBytes = 8 * kPieceBytes;

}  // namespace

HashPipeline::HashPipeline() : m_worker(&HashPipeline::Work, this) {}

HashPipeline::~HashPipeline()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.clear();
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void HashPipeline::BeginFile()
{
    // Bytes of an earlier file that was never ended are dropped here and never queued.
    m_filling = Piece();
    m_filling.begins = true;
}

void HashPipeline::Add(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // A 1.5 MiB call into an empty piece fills and queues 1 MiB, then leaves 0.5 MiB waiting
        // for more bytes or EndFile.
        const size_t room = kPieceBytes - m_filling.bytes.size();
        const size_t taken = size < room ? size : room;
        m_filling.bytes.insert(m_filling.bytes.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (m_filling.bytes.size() == kPieceBytes)
            Queue();
    }
}

void HashPipeline::EndFile(Sha256Digest* digest)
{
    m_filling.ends = true;
    m_filling.digest = digest;
    Queue();
}

bool HashPipeline::Finish()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_queue.empty() && !m_working; });
    const bool hashed = !m_failed;
    m_failed = false;
    return hashed;
}

// Waits while the worker is far behind, so memory stays bounded.
void HashPipeline::Queue()
{
    Piece piece = std::move(m_filling);
    // Resetting clears the begins flag that the move leaves behind; without it the file's next
    // piece would restart its hash.
    m_filling = Piece();
    std::unique_lock<std::mutex> hold(m_lock);
    // A piece still counts until the worker has hashed it, and the check comes before the add, so
    // the queued bytes stay below 9 MiB.
    m_changed.wait(hold, [this] { return m_queuedBytes < kMostQueuedBytes; });
    m_queuedBytes += piece.bytes.size();
    m_queue.push_back(std::move(piece));
    hold.unlock();
    m_changed.notify_all();
}

void HashPipeline::Work()
{
    for (;;) {
        Piece piece;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            piece = std::move(m_queue.front());
            m_queue.pop_front();
            // This is set under the same lock as the pop, so Finish never sees an empty queue
            // while a piece is in flight.
            m_working = true;
        }
        Hash(piece);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_queuedBytes -= piece.bytes.size();
            m_working = false;
        }
        m_changed.notify_all();
    }
}

void HashPipeline::Hash(const Piece& piece)
{
    if (piece.begins)
        m_hash.emplace();
    if (!m_hash)
        return;  // bytes of no file begun
    if (!piece.bytes.empty())
        m_hash->Add(piece.bytes.data(), piece.bytes.size());
    if (!piece.ends)
        return;
    Sha256Digest digest = {};
    const bool hashed = m_hash->Finish(digest);  // false once any piece failed
    m_hash.reset();
    if (piece.digest == nullptr)
        return;
    if (hashed) {
        *piece.digest = digest;
        return;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_failed = true;
}
