// A thread for the codecs' work, or the work in line.
#include "framework/imageio/HelperThread.h"

#include <system_error>

namespace voska {

void HelperThread::Start(const std::function<void()>& work)
{
    Wait();
    try {
        m_thread = std::thread(work);
    } catch (const std::system_error&) {
        work();
    }
}

void HelperThread::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace voska
