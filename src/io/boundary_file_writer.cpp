#include "io/boundary_file_writer.hpp"

#include <locale>
#include <stdexcept>

BoundaryFileWriter::BoundaryFileWriter(std::string path) : path_(std::move(path)) {
    open(std::ios::out | std::ios::trunc);
}

void BoundaryFileWriter::open(std::ios::openmode mode) {
    out_.open(path_, mode);
    if (!out_.is_open()) fail();
    out_.imbue(std::locale::classic());
    out_.setf(std::ios::fixed, std::ios::floatfield);
    out_.precision(30);
    line_started_ = false;
}

void BoundaryFileWriter::write(double value) {
    if (line_started_) out_ << ", ";
    out_ << value;
    line_started_ = true;
    if (!out_) fail();
}

void BoundaryFileWriter::close() {
    out_.close();
    if (out_.fail()) fail();
}

void BoundaryFileWriter::write_lower(double value) { write(value); }

void BoundaryFileWriter::start_upper_line() {
    close();
    open(std::ios::out | std::ios::app);
    out_ << "\n";
}

void BoundaryFileWriter::write_upper(double value) { write(value); }

void BoundaryFileWriter::finish() { close(); }

void BoundaryFileWriter::fail() const {
    throw std::runtime_error("Unable to write boundary-functions file '" + path_ + "'");
}
