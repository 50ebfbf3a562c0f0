#ifndef BANDCORE_DOUBLE_BUFFER_HPP
#define BANDCORE_DOUBLE_BUFFER_HPP

#include <vector>

namespace bandcore::detail {

// Two equal vectors used alternately: read get_src(), write get_dest(), then flip().
template <typename T>
class DoubleBuffer {
public:
    DoubleBuffer(int size, T initial_value) : buffer1(size, initial_value), buffer2(size, initial_value) {}

    std::vector<T>& get_src() { return src_is_buffer1 ? buffer1 : buffer2; }
    std::vector<T>& get_dest() { return src_is_buffer1 ? buffer2 : buffer1; }
    void flip() { src_is_buffer1 = !src_is_buffer1; }

private:
    std::vector<T> buffer1;
    std::vector<T> buffer2;
    bool src_is_buffer1 = true;
};

}  // namespace bandcore::detail

#endif
