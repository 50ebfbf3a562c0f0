#ifndef BANDCORE_IO_FILE_REASON_HPP
#define BANDCORE_IO_FILE_REASON_HPP

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace bandcore::detail {

// Why a file cannot be read, from the system: "" when it is readable as far as opening tells.
// A directory opens as a stream and then reads as empty, which the readers would report as a
// file without lines, so it is named here. Called when the stream did not open (errno then
// holds the reason) or before reading.
inline std::string unreadable_reason(const std::string& path, bool opened) {
    const int open_error = errno;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (opened) return "";
    return std::strerror(open_error != 0 ? open_error : ENOENT);
}

}  // namespace bandcore::detail

#endif
