// A few threads that work on frames handed over one after another, and give
// them back in the order they were handed over.
//
// Each frame is worked on in a slot of its own, of which there is a fixed number.
// The caller takes a slot (take), fills it, and hands it over (submit); work(slot)
// then runs on one of the pool's threads. The caller meets every slot it handed
// over again through done(slot), on its own thread and in the order of handing
// over: when take() needs that slot for a new frame, and at finish(). What work
// and done share through a slot needs no lock: done sees all that work wrote.
#pragma once

#include <functional>
#include <memory>

struct FramePoolState;

class FramePool {
  public:
    // workers threads (none: work runs in submit itself; -1: a number for this
    // machine), and slots of at least 1.
    FramePool(int workers, int slots, std::function<void(int slot)> work,
              std::function<void(int slot)> done);
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    // Waits for the work under way; calls done for no slot.
    ~FramePool();

    // A slot to fill: the oldest handed over when its work has ended (done is
    // called for it first), else a free one, else the oldest once its work ends.
    // Each slot taken is to be handed over before more slots are taken than
    // there are.
    int take();
    void submit(int slot);
    // Waits for all the work handed over and calls done for each, in order.
    void finish();

    int workers() const;
    // The number of workers a pool of -1 starts here.
    static int default_workers();

  private:
    std::unique_ptr<FramePoolState> state_;
};
