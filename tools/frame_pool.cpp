/*
 * Runs work(slot) on worker threads and calls done(slot) on the caller's thread in submit order,
 * under one mutex. Each slot moves Free, Filling, Queued, Working, Ended. take hands out a free
 * slot, or reuses the oldest submitted one after calling done for it. submit queues the slot in
 * both handed_over and to_work, and workers pop to_work and mark the slot Ended. give_back_oldest
 * waits for the front of handed_over to end, and with no workers submit does the work itself.
 */
#include "frame_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxWorkers = 4;

enum class SlotState { Free, Filling, Queued, Working, Ended };

}  // namespace

struct FramePoolState {
    std::function<void(int)> work, done;
    std::mutex mutex;
    std::condition_variable queued, ended;
    std::vector<SlotState> slots;
    std::deque<int> handed_over;  // the slots in the order of submit, until done
    std::deque<int> to_work;      // the slots no worker has taken yet
    bool stopping = false;
    std::vector<std::thread> workers;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            queued.wait(lock, [this] { return stopping || !to_work.empty(); });
            // The wait wakes only for stopping or queued work, so an empty queue means stopping;
            // the destructor empties to_work first, so a worker finishes only the slot it already
            // holds.
            if (to_work.empty()) return;  // stopping, with nothing left to do
            int slot = to_work.front();
            to_work.pop_front();
            slots[size_t(slot)] = SlotState::Working;
            // Unlocked while work runs, so other workers and the caller can take and submit
            // meanwhile.
            lock.unlock();
            work(slot);
            lock.lock();
            slots[size_t(slot)] = SlotState::Ended;
            ended.notify_all();
        }
    }

    // Waits for the oldest slot handed over to end, calls done for it and returns it.
    int give_back_oldest() {
        // handed_over must not be empty here. done runs after unlocking, so workers keep going
        // while it does.
        std::unique_lock<std::mutex> lock(mutex);
        int slot = handed_over.front();
        ended.wait(lock, [&] { return slots[size_t(slot)] == SlotState::Ended; });
        handed_over.pop_front();
        lock.unlock();
        done(slot);
        return slot;
    }
};

int FramePool::default_workers() {
    // For example, 8 hardware threads give 7, clamped to 4; 0, when the count is unknown, gives 1.
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, kMaxWorkers);
}

FramePool::FramePool(int workers, int slots, std::function<void(int)> work,
                     std::function<void(int)> done)
    : state_(std::make_unique<FramePoolState>()) {
    FramePoolState& s = *state_;
    s.work = std::move(work);
    s.done = std::move(done);
    s.slots.assign(size_t(std::max(slots, 1)), SlotState::Free);
    if (workers < 0) workers = default_workers();
    for (int i = 0; i < workers; ++i) {
        try {
            // s lives in the heap state, so the reference holds until the destructor joins.
            s.workers.emplace_back([&s] { s.run(); });
        } catch (const std::system_error&) {
            break;  // fewer workers, or none: the work then runs in submit
        }
    }
}

FramePool::~FramePool() {
    FramePoolState& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
        s.to_work.clear();
    }
    s.queued.notify_all();
    for (std::thread& t : s.workers) t.join();
}

int FramePool::take() {
    FramePoolState& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // An ended oldest slot is reused before a free one, so its done is not put off.
        bool oldest_ended =
            !s.handed_over.empty() && s.slots[size_t(s.handed_over.front())] == SlotState::Ended;
        if (!oldest_ended) {
            auto free = std::find(s.slots.begin(), s.slots.end(), SlotState::Free);
            if (free != s.slots.end()) {
                *free = SlotState::Filling;
                return int(free - s.slots.begin());
            }
        }
    }
    int slot = s.give_back_oldest();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.slots[size_t(slot)] = SlotState::Filling;
    return slot;
}

void FramePool::submit(int slot) {
    FramePoolState& s = *state_;
    if (s.workers.empty()) {
        s.work(slot);
        std::lock_guard<std::mutex> lock(s.mutex);
        // The work has already run, so the slot goes straight to Ended for a later take or finish.
        s.slots[size_t(slot)] = SlotState::Ended;
        s.handed_over.push_back(slot);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.slots[size_t(slot)] = SlotState::Queued;
        s.handed_over.push_back(slot);
        s.to_work.push_back(slot);
    }
    s.queued.notify_one();
}

void FramePool::finish() {
    FramePoolState& s = *state_;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.handed_over.empty()) return;
        }
        int slot = s.give_back_oldest();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Free again, so a later take hands it out without calling done for it a second time.
        s.slots[size_t(slot)] = SlotState::Free;
    }
}

int FramePool::workers() const { return int(state_->workers.size()); }
