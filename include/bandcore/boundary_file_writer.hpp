#ifndef BANDCORE_BOUNDARY_FILE_WRITER_HPP
#define BANDCORE_BOUNDARY_FILE_WRITER_HPP

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace bandcore {

// Writes a boundary-functions file, the format read_boundaries_file reads
// (<bandcore/boundary_functions_file.hpp>), step by step, so that a long list of steps need
// not be held: line 1 the lower steps, line 2 the upper steps, numbers in fixed notation with
// 30 decimals (classic "C" locale), ", " between them, "\n" between the lines and none after
// the last. The lines go to a temporary file in the same directory, which finish() renames
// onto the path: a reader sees the previous file or the whole new one, never a part, and a
// writer stopped half-way (an error, a kill) leaves the previous file as it was. Every failure
// to open, write, close or rename throws std::runtime_error naming the file and giving the
// system's reason ("Unable to write boundary-functions file 'F': No space left on device").
// Nothing is validated: verify_boundary_is_valid checks the steps when they are read back.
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

    // Removes the temporary files that writers of `path` left behind: a writer killed half-way
    // cannot remove its own, and nothing else would. Only for a caller that excludes every other
    // writer of the path while it runs and writes (bandrun's cases hold the lock on
    // "<path>.lock"), since the temporary file of a live writer would go too. Files of other
    // paths, links and directories are left alone; a file that cannot be removed stays.
    // Returns the number removed.
    static int remove_stale_temporary_files(const std::string& path);

private:
    // The temporary file's descriptor as a stream buffer. The file is written through the
    // descriptor that created it and never opened again by name, so that nothing put in its
    // place in between (a symbolic link, say) is written through. Keeps the errno of the first
    // failed write.
    class DescriptorBuffer : public std::streambuf {
    public:
        DescriptorBuffer();
        ~DescriptorBuffer() override;
        DescriptorBuffer(const DescriptorBuffer&) = delete;
        DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
        void attach(int fd);
        bool close();  // writes what is buffered and closes; false (and error() set) on failure
        int error() const { return error_; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool drain();
        std::vector<char> buffer_;
        int fd_ = -1;
        int error_ = 0;
    };

    void write(double value);
    [[noreturn]] void fail(int error);

    std::string path_;
    std::string temporary_path_;
    DescriptorBuffer buffer_;
    std::ostream out_{&buffer_};
    bool line_started_ = false;
    bool finished_ = false;
};

}  // namespace bandcore

#endif
