// A gate a fake lock job waits at on its own thread until the test opens it.
// It opens at the latest when it goes, so that no job waits for ever.
#pragma once

#include <future>

namespace guitest {

class TGate {
public:
    TGate() : opened_(open_.get_future().share()) {}
    ~TGate() { Open(); }
    void Open() {
        if (!isOpen_) open_.set_value();
        isOpen_ = true;
    }
    void Wait() const { opened_.wait(); }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_;
    bool isOpen_ = false;
};

}  // namespace guitest
