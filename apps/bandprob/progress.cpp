/*
 * Shows the elapsed seconds from a background thread, which starts only when wanted and standard
 * error is a terminal. The destructor sets done_ and joins the thread, so the object must stay in
 * scope throughout the work.
 */
#include "progress.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bandprob {

Progress::Progress(bool wanted, const std::string& what) {
    if (!wanted || !isatty(STDERR_FILENO)) return;
    thread_ = std::thread([this, what] {
        const auto start = std::chrono::steady_clock::now();
        while (!done_) {
            // The flag is looked at between sleeps, so destruction can wait about 200 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > 1 && !done_) std::fprintf(stderr, "\rbandprob: %s ... %.0f s", what.c_str(), seconds);
        }
        std::fprintf(stderr, "\r\033[K");
    });
}

Progress::~Progress() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace bandprob
