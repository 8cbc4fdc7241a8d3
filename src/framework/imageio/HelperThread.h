// The codecs' one way to start a thread: the work runs beside the caller where the system gives a thread, and in
// line where it refuses one, so that a user at the process limit still gets the file, only slower.
#pragma once

#include <functional>
#include <thread>

namespace voska {

class HelperThread {
public:
    HelperThread() = default;
    ~HelperThread() { Wait(); }
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Runs `work` on a new thread, or here and now when none can be started.
    void Start(const std::function<void()>& work);
    // Returns once the work has ended.
    void Wait();

private:
    std::thread m_thread;
};

} // namespace voska
