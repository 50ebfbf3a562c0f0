#ifndef BANDCORE_NUMERICS_CANCEL_POLL_HPP
#define BANDCORE_NUMERICS_CANCEL_POLL_HPP

#include <bandcore/cancel.hpp>

namespace bandcore::detail {

// The cancellation check of a long loop (see <bandcore/cancel.hpp>): the calling thread's
// token, looked up once when the loop starts, so that a poll is a test of a pointer and one
// relaxed atomic load. A loop on another thread uses a copy made on the calling one.
class CancelPoll {
public:
    CancelPoll() noexcept : token_(current_cancel_token()) {}

    bool cancelled() const noexcept { return token_ != nullptr && token_->cancelled(); }
    // Throws Cancelled when the token is set.
    void operator()() const {
        if (cancelled()) throw Cancelled();
    }
    // For a CancelScope on a thread the loop starts, so that the calls made there watch it too.
    const CancelToken* token() const noexcept { return token_; }

private:
    const CancelToken* token_;
};

}  // namespace bandcore::detail

#endif
