#include "io/boundary_file_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <vector>

BoundaryFileWriter::BoundaryFileWriter(std::string path) : path_(std::move(path)) {
    // A name of its own next to the target, so that the rename stays within one file system
    // and concurrent writers never share a temporary file.
    std::vector<char> name(path_.begin(), path_.end());
    const std::string suffix = ".tmp.XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) fail();
    temporary_path_ = name.data();
    // mkstemp creates the file for its owner only; the file written in place had the mode that
    // the umask leaves of 0666.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool mode_set = ::fchmod(fd, 0666 & ~mask) == 0;
    ::close(fd);
    if (!mode_set) fail();
    out_.open(temporary_path_, std::ios::out | std::ios::trunc);
    if (!out_.is_open()) fail();
    out_.imbue(std::locale::classic());
    out_.setf(std::ios::fixed, std::ios::floatfield);
    out_.precision(30);
}

BoundaryFileWriter::~BoundaryFileWriter() {
    if (finished_ || temporary_path_.empty()) return;
    out_.close();
    std::remove(temporary_path_.c_str());
}

void BoundaryFileWriter::write(double value) {
    if (line_started_) out_ << ", ";
    out_ << value;
    line_started_ = true;
    if (!out_) fail();
}

void BoundaryFileWriter::write_lower(double value) { write(value); }

void BoundaryFileWriter::start_upper_line() {
    out_ << "\n";
    line_started_ = false;
    if (!out_) fail();
}

void BoundaryFileWriter::write_upper(double value) { write(value); }

void BoundaryFileWriter::finish() {
    out_.close();
    if (out_.fail()) fail();
    if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) fail();
    finished_ = true;
}

void BoundaryFileWriter::fail() {
    if (!temporary_path_.empty() && !finished_) {
        out_.close();
        std::remove(temporary_path_.c_str());
        temporary_path_.clear();
    }
    throw std::runtime_error("Unable to write boundary-functions file '" + path_ + "'");
}
