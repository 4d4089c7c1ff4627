#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kelvo {

// Work that threads share while they find more of it as they go, such as
// the folders of a tree being walked: the last item added is taken first,
// so that what waits stays small.
template <class Item> class SharedWork {
public:
    explicit SharedWork(std::function<bool()> stopped) : stopped_(std::move(stopped)) {}

    void Add(Item item) {
        std::lock_guard hold(lock_);
        items_.push_back(std::move(item));
    }
    // The next item; waits while another thread may still add some. False
    // once everything is done, or at a stop.
    bool Take(Item& item) {
        std::unique_lock hold(lock_);
        changed_.wait(hold, [&] { return !items_.empty() || busy_ == 0 || stopped_(); });
        if (items_.empty() || stopped_())
            return false;
        item = std::move(items_.back());
        items_.pop_back();
        ++busy_;
        return true;
    }
    // The item taken is finished; what it found is added.
    void Done(std::vector<Item>& found) {
        {
            std::lock_guard hold(lock_);
            for (Item& item : found)
                items_.push_back(std::move(item));
            --busy_;
        }
        found.clear();
        changed_.notify_all();
    }

private:
    std::function<bool()> stopped_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Item> items_;
    int busy_ = 0;
};

} // namespace kelvo
