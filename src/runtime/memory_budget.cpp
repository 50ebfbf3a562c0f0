#include "runtime/memory_budget.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <bandcore/errors.hpp>

namespace bandcore::detail {
namespace {

std::uint64_t read_number(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max") return std::numeric_limits<std::uint64_t>::max();
    try {
        return std::stoull(word);
    } catch (const std::exception&) {
        return std::numeric_limits<std::uint64_t>::max();
    }
}

// The value of a "name value" line of a file such as memory.stat, or of /proc/meminfo's
// "name: value kB" (times `unit`); `fallback` when it is missing.
std::uint64_t read_field(const std::string& path, const std::string& name, std::uint64_t unit, std::uint64_t fallback) {
    std::ifstream in(path);
    std::string key;
    std::uint64_t value = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        if (!(words >> key >> value)) continue;
        if (key == name || key == name + ":") return value * unit;
    }
    return fallback;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// The room below a cgroup's memory limit: the limit less what the cgroup uses, its inactive
// file cache (which the kernel reclaims before it fails an allocation) counted as free.
std::uint64_t cgroup_room(const std::string& directory, const char* limit_file, const char* usage_file,
                          const char* inactive_file) {
    const std::uint64_t limit = read_number(directory + "/" + limit_file);
    // cgroup v1 writes "no limit" as the largest multiple of the page size below 2^63.
    if (limit >= (std::uint64_t{1} << 62)) return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t usage = read_number(directory + "/" + usage_file);
    if (usage == std::numeric_limits<std::uint64_t>::max()) return limit;
    const std::uint64_t inactive = read_field(directory + "/memory.stat", inactive_file, 1, 0);
    const std::uint64_t used = usage - std::min(usage, inactive);
    return limit > used ? limit - used : 0;
}

// The smallest room below the limits of the process's memory cgroup and of those above it, as
// far as they are visible (in a container, the mount's root is the container's own cgroup).
std::uint64_t cgroup_room() {
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // "hierarchy:controllers:path"; v2 has hierarchy 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
        bool memory = false;
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) memory = memory || name == "memory";
        if (!v2 && !memory) continue;
        const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        const char* limit = v2 ? "memory.max" : "memory.limit_in_bytes";
        const char* usage = v2 ? "memory.current" : "memory.usage_in_bytes";
        const char* inactive = v2 ? "inactive_file" : "total_inactive_file";
        while (true) {
            const std::string directory = root + (path == "/" ? "" : path);
            if (exists(directory + "/" + limit)) room = std::min(room, cgroup_room(directory, limit, usage, inactive));
            if (path.empty() || path == "/") break;
            path = path.substr(0, path.rfind('/'));
        }
    }
    return room;
}

// The room below a resource limit, given what the process has of it now.
std::uint64_t rlimit_room(int resource, std::uint64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    return cap > used ? cap - used : 0;
}

}  // namespace

std::uint64_t available_memory_bytes() {
    constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t room = read_field("/proc/meminfo", "MemAvailable", 1024, none);
    room = std::min(room, cgroup_room());
    const long page = sysconf(_SC_PAGESIZE);
    std::uint64_t mapped = 0;  // VmSize, from the first field of /proc/self/statm (pages)
    {
        std::ifstream statm("/proc/self/statm");
        statm >> mapped;
        mapped *= static_cast<std::uint64_t>(page > 0 ? page : 4096);
    }
    room = std::min(room, rlimit_room(RLIMIT_AS, mapped));
    room = std::min(room, rlimit_room(RLIMIT_DATA, read_field("/proc/self/status", "VmData", 1024, 0)));
    return room;
}

std::string format_bytes(std::uint64_t bytes) {
    char text[32];
    const double value = static_cast<double>(bytes);
    if (value >= 1e9) {
        std::snprintf(text, sizeof text, "%.1f GB", value / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", std::ceil(value / 1e6));
    }
    return text;
}

MemoryBudget::MemoryBudget(Source available) : available_(std::move(available)) {}

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (budget_ != nullptr) budget_->release(bytes_);
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation() {
    if (budget_ != nullptr) budget_->release(bytes_);
}

MemoryBudget::Reservation MemoryBudget::reserve(std::uint64_t bytes, const std::string& what) {
    const auto refuse = [&] {
        throw input_error(what + " needs about " + format_bytes(bytes) + " for the engine; " + format_bytes(capacity_) +
                          " are available");
    };
    std::unique_lock<std::mutex> lock(mutex_);
    if (reserved_ == 0 && waiting_ == 0) {
        // With nothing reserved, the budget is what the process may take now.
        capacity_ = available_();
        if (bytes > capacity_) refuse();
        reserved_ = bytes;
        return Reservation(this, bytes);
    }
    if (bytes > capacity_) refuse();
    const std::uint64_t ticket = next_ticket_++;
    ++waiting_;
    const auto leave_queue = [&] {
        --waiting_;
        ++serving_;
        freed_.notify_all();
    };
    for (;;) {
        if (serving_ == ticket) {
            if (reserved_ == 0) {
                // Every other reservation has gone: measure afresh, and refuse what no longer
                // fits rather than wait for memory that no call of this process holds.
                capacity_ = available_();
                if (bytes > capacity_) {
                    leave_queue();
                    refuse();
                }
                break;
            }
            // The request must also fit in what is free now: memory taken since the budget was
            // measured (by other processes, or by this one's threads and their stacks) is not
            // in it, and the calls that hold the rest will give it back.
            if (reserved_ + bytes <= capacity_ && bytes <= available_()) break;
        }
        freed_.wait(lock);
    }
    reserved_ += bytes;
    leave_queue();
    return Reservation(this, bytes);
}

void MemoryBudget::release(std::uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    assert(reserved_ >= bytes);
    reserved_ -= bytes;
    freed_.notify_all();
}

MemoryBudget::Source MemoryBudget::set_source(Source available) {
    const std::lock_guard<std::mutex> lock(mutex_);
    assert(reserved_ == 0 && waiting_ == 0);
    std::swap(available_, available);
    return available;
}

std::uint64_t MemoryBudget::reserved() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reserved_;
}

int MemoryBudget::waiting() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

MemoryBudget& MemoryBudget::process() {
    static MemoryBudget budget;
    return budget;
}

namespace {
thread_local bool thread_holds_memory = false;
}  // namespace

bool EngineMemoryHold::thread_holds() { return thread_holds_memory; }

void EngineMemoryHold::take(std::uint64_t bytes, const std::string& what, RefusalError error) {
    try {
        reservation_ = MemoryBudget::process().reserve(bytes, what);
    } catch (const std::invalid_argument& refused) {
        if (error == RefusalError::invalid_argument) throw;
        throw std::runtime_error(refused.what());
    }
    thread_holds_memory = true;
    outermost_ = true;
}

EngineMemoryHold::~EngineMemoryHold() {
    if (outermost_) thread_holds_memory = false;
}

}  // namespace bandcore::detail
