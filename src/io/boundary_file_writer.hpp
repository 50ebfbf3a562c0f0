#ifndef BANDRUN_BOUNDARY_FILE_WRITER_HPP
#define BANDRUN_BOUNDARY_FILE_WRITER_HPP

#include <fstream>
#include <string>

// Streams the two lines of a boundary-functions file: numbers in fixed notation with 30
// decimals (classic "C" locale), ", " between them, "\n" between the lines and none after the
// last. Line 1 is written to a truncated file, which is closed and reopened for appending for
// line 2. Every failure to open, write or close throws std::runtime_error naming the file.
class BoundaryFileWriter {
public:
    explicit BoundaryFileWriter(std::string path);

    void write_lower(double value);  // the next number of line 1
    void start_upper_line();         // closes line 1, reopens for appending, writes "\n"
    void write_upper(double value);  // the next number of line 2
    void finish();                   // closes the file

private:
    void open(std::ios::openmode mode);
    void write(double value);
    void close();
    [[noreturn]] void fail() const;

    std::string path_;
    std::ofstream out_;
    bool line_started_ = false;
};

#endif
