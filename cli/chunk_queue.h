#pragma once
// A queue between the threads of the batch pipeline: push never waits, pop
// waits for an item and gives nullptr once the queue is closed and empty.
// Its items are pointers to a fixed set of chunks, so no queue holds more
// than that set, and memory stays bounded.

#include <condition_variable>
#include <deque>
#include <mutex>

namespace foliara::cli {

template <class Item>
class ChunkQueue {
public:
    void push(Item* item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(item);
        }
        ready_.notify_one();
    }

    Item* pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
        if (items_.empty()) return nullptr;
        Item* item = items_.front();
        items_.pop_front();
        return item;
    }

    // No more items will come; what is queued can still be popped.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Item*> items_;
    bool closed_ = false;
};

}  // namespace foliara::cli
