// The threads of runInOrder and the order of their results. Both builds
// have the C++ threads: the POSIX ones natively, and winpthreads, linked
// into the exe, for the Windows build.
#include "filter/RunInOrder.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class OrderedWork {
public:
    OrderedWork(size_t count, unsigned threads, const std::function<void(size_t)>& run)
        : count_(count), window_(4 * static_cast<size_t>(threads) + 4), run_(run), done_(count, false)
    {
    }

    // Takes steps until none is left.
    void work()
    {
        for (;;) {
            size_t k;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                windowMoved_.wait(lock, [this] { return next_ >= count_ || next_ < printed_ + window_; });
                if (next_ >= count_)
                    return;
                k = next_++;
            }
            run_(k);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_[k] = true;
            }
            stepDone_.notify_one();  // only the printing thread waits for it
        }
    }

    void waitFor(size_t k)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stepDone_.wait(lock, [this, k] { return done_[k]; });
    }

    void printed(size_t k)
    {
        bool wasFull;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            wasFull = next_ == printed_ + window_;
            printed_ = k + 1;
        }
        // Workers wait only while the window is full.
        if (wasFull)
            windowMoved_.notify_all();
    }

private:
    const size_t count_, window_;
    const std::function<void(size_t)>& run_;
    std::mutex mutex_;
    std::condition_variable windowMoved_, stepDone_;
    std::vector<bool> done_;
    size_t next_ = 0, printed_ = 0;
};

}  // namespace

void runInOrder(size_t count, unsigned threads, const std::function<void(size_t)>& run,
                const std::function<void(size_t)>& print)
{
    OrderedWork work(count, threads, run);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads && t < count; ++t) {
        try {
            workers.emplace_back([&work] { work.work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    if (workers.empty()) {
        for (size_t k = 0; k < count; ++k) {
            run(k);
            print(k);
        }
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        work.waitFor(k);
        print(k);
        work.printed(k);
    }
    for (std::thread& worker : workers)
        worker.join();
}

unsigned processorCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}
