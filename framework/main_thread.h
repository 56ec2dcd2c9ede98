// Code that must run on the main thread (every GTK and WebKit call, the application's windows and
// core state) says so with FW_ASSERT_MAIN_THREAD(): on any other thread the process stops with the
// function's name. Checked in debug and test builds; compiled out of release builds.
#pragma once

namespace fw {

// The thread that built the application is its main thread (Builder::build records it). Until one is
// recorded nothing is checked.
void record_main_thread();

// Stops the process when a main thread is recorded and this is not it.
void assert_main_thread(const char* function);

}  // namespace fw

#if !defined(NDEBUG) || defined(FW_TEST_BUILD)
#define FW_ASSERT_MAIN_THREAD() ::fw::assert_main_thread(__func__)
#else
#define FW_ASSERT_MAIN_THREAD() static_cast<void>(0)
#endif
