#ifndef BANDPROB_PROGRESS_HPP
#define BANDPROB_PROGRESS_HPP

#include <atomic>
#include <string>
#include <thread>

namespace bandprob {

// Prints the elapsed time on standard error while a long computation runs, when standard
// error is a terminal; the line is erased when the object goes.
class Progress {
public:
    Progress(bool wanted, const std::string& what);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace bandprob

#endif
