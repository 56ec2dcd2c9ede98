// A framework application that ends in the way its argument names; the window tests check its
// exit status and standard error.
#include "config/app_context.h"
#include "framework/app.h"
#include "test_app_context.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Builds one application whose setup callback picks the ending from the first argument: a setup
// error, an exit request during setup, an exit request from another thread, or the closing of its
// only window. With no argument or an unknown word, setup just opens the window and nothing here
// ends the run. A failed build returns 2 before run is reached, and a setup error is printed by
// the callback handed to run.
int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  auto built = fw::Builder()
                   .web_extension_directory(FW_WEB_EXTENSION_BUILD_DIR)
                   .setup([mode](fw::AppHandle& app) -> fw::Result<void> {
                     if (mode == "setup-fails") return fw::err("no main window");
                     if (mode == "exit-in-setup") {
                       app.request_exit(3);
                       return {};
                     }
                     fw::WindowOptions o;
                     o.label = "main";
                     auto w = app.build_window(o);
                     if (!w) return fw::err(w.error());
                     if (mode == "exit-from-thread") {
                       // The handle is captured by value because the detached thread outlives the
                       // callback's reference.
                       std::thread([app]() mutable {
                         std::this_thread::sleep_for(std::chrono::milliseconds(300));
                         app.request_exit(7);
                       }).detach();
                     } else if (mode == "last-window-closes") {
                       std::thread([w = *w]() mutable {
                         std::this_thread::sleep_for(std::chrono::milliseconds(300));
                         (void)w.close();
                       }).detach();
                     }
                     return {};
                   })
                   .build(test_app_context());
  if (!built) {
    std::fprintf(stderr, "build failed: %s\n", built.error().c_str());
    return 2;
  }
  built->run([](const std::string& error) { std::fprintf(stderr, "setup failed: %s\n", error.c_str()); });
}
