#include <bandcore/boundary_file_writer.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <stdexcept>

namespace bandcore {
namespace {
// Large enough that a table's steps go out in few writes.
constexpr std::size_t buffer_size = std::size_t{64} * 1024;

// The temporary file of a path is the path followed by ".tmp." and six letters or digits that
// mkstemp picks.
const std::string temporary_marker = ".tmp.";
constexpr std::size_t unique_length = 6;

bool is_letter_or_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether a file name is that of a temporary file of a path whose file name is `base`.
bool is_temporary_name(const std::string& name, const std::string& base) {
    const std::string stem = base + temporary_marker;
    if (name.size() != stem.size() + unique_length || name.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(), is_letter_or_digit);
}
}  // namespace

BoundaryFileWriter::DescriptorBuffer::DescriptorBuffer() : buffer_(buffer_size) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

BoundaryFileWriter::DescriptorBuffer::~DescriptorBuffer() {
    if (fd_ >= 0) ::close(fd_);
}

void BoundaryFileWriter::DescriptorBuffer::attach(int fd) { fd_ = fd; }

bool BoundaryFileWriter::DescriptorBuffer::drain() {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t written = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (error_ == 0) error_ = written < 0 ? errno : EIO;
            return false;
        }
        next += written;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
}

BoundaryFileWriter::DescriptorBuffer::int_type BoundaryFileWriter::DescriptorBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int BoundaryFileWriter::DescriptorBuffer::sync() { return drain() ? 0 : -1; }

bool BoundaryFileWriter::DescriptorBuffer::close() {
    if (fd_ < 0) return error_ == 0;
    const bool drained = drain();
    const int fd = fd_;
    fd_ = -1;
    // A deferred write error (on a network file system, say) shows at the close.
    if (::close(fd) != 0 && drained && error_ == 0) error_ = errno;
    return drained && error_ == 0;
}

BoundaryFileWriter::BoundaryFileWriter(std::string path) : path_(std::move(path)) {
    // A name of its own next to the target, so that the rename stays within one file system
    // and concurrent writers never share a temporary file. mkstemp creates it (O_EXCL: never
    // through an existing name or link).
    std::vector<char> name(path_.begin(), path_.end());
    const std::string suffix = temporary_marker + std::string(unique_length, 'X');
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail(errno);
    temporary_path_ = name.data();
    buffer_.attach(fd);
    // mkstemp creates the file for its owner only; the file written in place had the mode that
    // the umask leaves of 0666.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
    out_.imbue(std::locale::classic());
    out_.setf(std::ios::fixed, std::ios::floatfield);
    out_.precision(30);
}

BoundaryFileWriter::~BoundaryFileWriter() {
    if (finished_ || temporary_path_.empty()) return;
    buffer_.close();
    std::remove(temporary_path_.c_str());
}

void BoundaryFileWriter::write(double value) {
    if (line_started_) out_ << ", ";
    out_ << value;
    line_started_ = true;
    if (!out_) fail(buffer_.error());
}

void BoundaryFileWriter::write_lower(double value) { write(value); }

void BoundaryFileWriter::start_upper_line() {
    out_ << "\n";
    line_started_ = false;
    if (!out_) fail(buffer_.error());
}

void BoundaryFileWriter::write_upper(double value) { write(value); }

void BoundaryFileWriter::finish() {
    if (!buffer_.close()) fail(buffer_.error());
    if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) fail(errno);
    finished_ = true;
}

int BoundaryFileWriter::remove_stale_temporary_files(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string base = target.filename().string();
    if (base.empty()) return 0;
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    int removed = 0;
    // A directory that cannot be listed has nothing this run could remove; the write reports it.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        if (!is_temporary_name(entry.path().filename().string(), base)) continue;
        std::error_code ignored;
        if (!entry.is_symlink(ignored) && entry.is_regular_file(ignored) && fs::remove(entry.path(), ignored)) {
            ++removed;
        }
    }
    return removed;
}

void BoundaryFileWriter::fail(int error) {
    if (!temporary_path_.empty() && !finished_) {
        buffer_.close();
        std::remove(temporary_path_.c_str());
        temporary_path_.clear();
    }
    // The system's reason after the text callers know: a full disk, a read-only directory.
    std::string message = "Unable to write boundary-functions file '" + path_ + "'";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    throw std::runtime_error(message);
}

}  // namespace bandcore
