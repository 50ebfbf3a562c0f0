#ifndef BANDCORE_IO_INPUT_TEXT_HPP
#define BANDCORE_IO_INPUT_TEXT_HPP

#include <cstddef>
#include <cstdio>
#include <string>

namespace bandcore::detail {

// A piece of input as it can be shown in a one-line message: printable ASCII as it is, every
// other byte as \xNN, so that a NUL does not cut the message and a control byte does not
// garble the terminal; a piece longer than 60 bytes (a megabyte of digits, say) is shown by
// its first 60 and its length.
inline std::string escaped(const std::string& text) {
    constexpr std::size_t shown = 60;
    std::string out;
    for (const char c : text.substr(0, shown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(byte));
            out += hex;
        }
    }
    if (text.size() > shown) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Spreadsheets' "CSV UTF-8" and some editors begin a text file with the UTF-8 byte-order mark
// EF BB BF. It is no part of the first field: the readers drop it from their first line.
inline void drop_byte_order_mark(std::string& first_line) {
    if (first_line.compare(0, 3, "\xEF\xBB\xBF") == 0) first_line.erase(0, 3);
}

}  // namespace bandcore::detail

#endif
