#include "table_case.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <locale>
#include <sstream>
#include <stdexcept>

#include <bandcore/boundary_file_writer.hpp>
#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>

namespace {
[[noreturn]] void result_file_error(const std::string& result_file) {
    throw std::runtime_error("Unable to write result file '" + result_file + "'");
}

// The files bandrun writes in the working directory are opened with O_NOFOLLOW: a link put in
// their place (Table_18.txt -> someone's file) would otherwise have that file truncated and
// written, or created. A refused link is told as such.
const char* const link_refusal = ": it is a symbolic link (not followed)";

bool is_symbolic_link(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// An open descriptor, closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting whether the close succeeded (a deferred write error shows here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// flock until the end of the scope; EINTR (a signal while waiting) retries.
bool lock_exclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// The advisory lock that runs in one directory take around writing the boundary-functions file
// and reading it back: without it one run could read the steps another run has just written
// (a wrong record with success). Held on "<file>.lock", since the file itself is replaced by a
// rename and a lock on the old one would not exclude a writer of the new one.
class BoundaryFileLock {
public:
    explicit BoundaryFileLock(const std::string& boundary_file)
        : lock_file_(boundary_file + ".lock"),
          fd_(::open(lock_file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)) {}

    bool opened() const { return fd_.get() >= 0; }
    bool is_link() const { return is_symbolic_link(lock_file_); }
    [[noreturn]] void fail(const std::string& boundary_file, const char* reason = "") const {
        throw std::runtime_error("Unable to lock boundary-functions file '" + boundary_file + "' (through '" +
                                 lock_file_ + "')" + reason);
    }
    void lock(const std::string& boundary_file) const {
        if (!lock_exclusive(fd_.get())) fail(boundary_file);
    }

private:
    std::string lock_file_;
    Descriptor fd_;  // closing it releases the lock
};

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}
}  // namespace

std::string format_record(bool first, double value, double seconds, int precision) {
    std::ostringstream record;
    record.imbue(std::locale::classic());
    record.setf(std::ios::fixed, std::ios::floatfield);
    record.precision(precision);
    if (!first) record << "\n";
    record << "Probability: " << value << "\nTime taken: " << seconds << "\n";
    return record.str();
}

void run_table_case(const std::string& result_file, bool first, const std::function<void()>& build_boundaries,
                    const std::string& boundary_file, double n, bool use_fft, bool write_complement, int precision,
                    int repetitions) {
    std::pair<std::vector<double>, std::vector<double>> steps;
    {
        // From the write to the end of the validation: what is read is what this run wrote.
        const BoundaryFileLock lock(boundary_file);
        if (!lock.opened()) {
            // A link in the lock file's place: nothing is built without the lock.
            if (lock.is_link()) lock.fail(boundary_file, link_refusal);
            // The directory cannot take the lock file, so it cannot take the boundary file
            // either: the build says so in the words callers know.
            build_boundaries();
            lock.fail(boundary_file);
        }
        lock.lock(boundary_file);
        // Under the lock no other run is writing the file, so any temporary file of it is left
        // over from a run that was killed (it would stay for good otherwise).
        bandcore::BoundaryFileWriter::remove_stale_temporary_files(boundary_file);
        build_boundaries();
        steps = read_verified_boundaries_file(boundary_file);
    }
    const auto& [g_steps, h_steps] = steps;

    // Opened before the computation so that an unwritable file is reported before the work.
    // Appending: every record goes to the end, also when another run writes the same file.
    Descriptor out(::open(result_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        if (is_symbolic_link(result_file)) {
            throw std::runtime_error("Unable to write result file '" + result_file + "'" + link_refusal);
        }
        result_file_error(result_file);
    }

    const std::clock_t t0 = std::clock();
    double p = 0;
    for (int r = 0; r < repetitions; ++r) {
        p = ecdf_noncrossing_probability(static_cast<int>(n), g_steps, h_steps, use_fft);
    }
    const double value = write_complement ? 1.0 - p : p;
    const double seconds = static_cast<double>(std::clock() - t0) * 1e-6;

    // The record is composed first and written whole, under a lock on the result file, so
    // that it is never left half-written nor interleaved with another run's record. The
    // first record of a table replaces the file's content.
    const std::string record = format_record(first, value, seconds, precision);
    if (!lock_exclusive(out.get())) result_file_error(result_file);
    if (first && ::ftruncate(out.get(), 0) != 0) result_file_error(result_file);
    if (!write_all(out.get(), record)) result_file_error(result_file);
    if (!out.close()) result_file_error(result_file);
}
