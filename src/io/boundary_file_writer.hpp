#ifndef BANDRUN_BOUNDARY_FILE_WRITER_HPP
#define BANDRUN_BOUNDARY_FILE_WRITER_HPP

#include <fstream>
#include <string>

// Streams the two lines of a boundary-functions file: numbers in fixed notation with 30
// decimals (classic "C" locale), ", " between them, "\n" between the lines and none after the
// last. The lines go to a temporary file in the same directory, which finish() renames onto
// the path: a reader sees the previous file or the whole new one, never a part, and a writer
// stopped half-way (an error, a kill) leaves the previous file as it was. Every failure to
// open, write, close or rename throws std::runtime_error naming the file.
class BoundaryFileWriter {
public:
    explicit BoundaryFileWriter(std::string path);
    ~BoundaryFileWriter();  // removes the temporary file unless finish() renamed it
    BoundaryFileWriter(const BoundaryFileWriter&) = delete;
    BoundaryFileWriter& operator=(const BoundaryFileWriter&) = delete;

    void write_lower(double value);  // the next number of line 1
    void start_upper_line();         // ends line 1 with "\n"
    void write_upper(double value);  // the next number of line 2
    void finish();                   // closes the temporary file and renames it onto the path

private:
    void write(double value);
    [[noreturn]] void fail();

    std::string path_;
    std::string temporary_path_;
    std::ofstream out_;
    bool line_started_ = false;
    bool finished_ = false;
};

#endif
