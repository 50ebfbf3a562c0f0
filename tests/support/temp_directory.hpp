/*
 * Ties a uniquely named directory to the lifetime of one object, so each test gets its own place
 * for files.
 */
#ifndef BANDCORE_TESTS_TEMP_DIRECTORY_HPP
#define BANDCORE_TESTS_TEMP_DIRECTORY_HPP

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bandcore_test_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so path_ can be set only after it
        // succeeds.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDirectory() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

#endif
