#ifndef BANDCORE_NUMERICS_ALIGNED_ARRAY_HPP
#define BANDCORE_NUMERICS_ALIGNED_ARRAY_HPP

#include <cstddef>
#include <cstdlib>
#include <new>

namespace bandcore::detail {

// Owner of a numerical buffer from posix_memalign with 32-byte alignment, so that the
// vector units (AVX loads of four doubles) and FFTW's SIMD code can use aligned accesses.
// The buffer is released with free on every path, exceptions included; it is never copied.
template <typename T>
class AlignedArray {
public:
    static constexpr std::size_t alignment = 32;

    explicit AlignedArray(std::size_t count) : data_(allocate(count)) {}
    ~AlignedArray() { std::free(data_); }

    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;

    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    static T* allocate(std::size_t count) {
        void* memory = nullptr;
        // A zero-sized request still gets a valid, freeable pointer.
        const std::size_t bytes = (count == 0 ? 1 : count) * sizeof(T);
        if (posix_memalign(&memory, alignment, bytes) != 0) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    T* data_;
};

}  // namespace bandcore::detail

#endif
