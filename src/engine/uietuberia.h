// Chunks of a file worked on several threads at once and taken back in file
// order: one thread reads the chunks, workers turn each into a result, and
// the caller takes the results one by one on its own thread (where its
// progress, log and database calls belong). At most `window` chunks are on
// their way at any time, which bounds the memory whatever the file's size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/uietrozos.h"

template <class R>
class ChunkPipeline {
public:
    struct Result {
        R Value;
        int64_t EndOffset = 0;
        bool IsFirst = false;
    };
    using Task = std::function<R(const Chunk& chunk, int64_t index)>;

    // threads 0: everything on the caller's thread, chunk after chunk.
    ChunkPipeline(ChunkSource& chunks, int threads, Task work)
        : chunks_(chunks), work_(std::move(work)), window_(size_t(threads) + 2) {
        if (threads <= 0) return;
        reader_ = std::thread([this] { ReadChunks(); });
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] { Work(); });
    }
    ~ChunkPipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (reader_.joinable()) reader_.join();
        for (std::thread& t : workers_)
            t.join();
    }
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // The next result in file order; false after the last. An error raised
    // while reading or working on a chunk is raised here, in its place.
    bool Next(Result& out) {
        if (!reader_.joinable()) return NextHere(out);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_.count(next_) || (readAll_ && next_ == read_); });
        auto it = done_.find(next_);
        if (it == done_.end()) return false;
        TSlot slot = std::move(it->second);
        done_.erase(it);
        ++next_;
        lock.unlock();
        changed_.notify_all();
        if (slot.error) std::rethrow_exception(slot.error);
        out = std::move(*slot.result);
        return true;
    }

private:
    struct TSlot {
        std::optional<Result> result;
        std::exception_ptr error;
    };

    bool NextHere(Result& out) {
        Chunk chunk;
        if (!chunks_.Next(chunk)) return false;
        out.Value = work_(chunk, next_++);
        out.EndOffset = chunk.EndOffset;
        out.IsFirst = chunk.IsFirst;
        return true;
    }

    void ReadChunks() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || read_ - next_ < int64_t(window_); });
                if (stop_) return;
            }
            Chunk chunk;
            bool more = false;
            std::exception_ptr error;
            try {
                more = chunks_.Next(chunk);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (error) {
                done_[read_++].error = error;
                readAll_ = true;
            } else if (!more) {
                readAll_ = true;
            } else {
                waiting_.push_back({read_++, std::move(chunk)});
            }
            changed_.notify_all();
            if (readAll_) return;
        }
    }

    void Work() {
        for (;;) {
            std::pair<int64_t, Chunk> item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !waiting_.empty() || readAll_; });
                if (stop_ || waiting_.empty()) return;
                item = std::move(waiting_.front());
                waiting_.pop_front();
            }
            TSlot slot;
            try {
                slot.result = Result{work_(item.second, item.first), item.second.EndOffset,
                                     item.second.IsFirst};
            } catch (...) {
                slot.error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            done_[item.first] = std::move(slot);
            changed_.notify_all();
        }
    }

    ChunkSource& chunks_;
    Task work_;
    const size_t window_;
    std::thread reader_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int64_t, Chunk>> waiting_;  // read, not yet worked on
    std::map<int64_t, TSlot> done_;                  // worked on, not yet taken
    int64_t read_ = 0;                               // chunks read
    int64_t next_ = 0;                               // the next to take
    bool readAll_ = false;
    bool stop_ = false;
};
