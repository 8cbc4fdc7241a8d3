// Makes a test's child process unable to start threads, as a system out of threads would be.
#pragma once

namespace voska::test {

// From now on every attempt of this process to start a thread or process fails with EAGAIN. It cannot be undone:
// call it only in the child of a death test, which ends with std::_Exit.
void RefuseNewThreads();

// Forked children cannot start threads under ThreadSanitizer at all, so the tests that refuse them do not run there.
constexpr bool kThreadSanitizer =
#if defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

} // namespace voska::test
