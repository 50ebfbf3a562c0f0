// The token a thread's calls watch: one pointer per thread, set and restored by CancelScope.

#include <bandcore/cancel.hpp>

namespace bandcore {
namespace {
thread_local const CancelToken* current_token = nullptr;
}  // namespace

CancelScope::CancelScope(const CancelToken* token) noexcept : previous_(current_token) { current_token = token; }

CancelScope::~CancelScope() { current_token = previous_; }

const CancelToken* current_cancel_token() noexcept { return current_token; }

void throw_if_cancelled() {
    if (current_token != nullptr && current_token->cancelled()) throw Cancelled();
}

}  // namespace bandcore
