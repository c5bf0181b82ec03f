#pragma once

#include <mutex>
#include <utility>

// The values a window hands to a worker whose loop never returns to its event loop. Every access
// holds one lock, so the loop sees a request flag only together with the values stored with it,
// and takes a request (reads it and clears its flag) in one step.
template <typename Requests>
class Handover
{
public:
    // Runs f on the values under the lock and returns what it returns.
    template <typename F>
    auto with(F &&f)
    {
        std::lock_guard lock(mutex);
        return std::forward<F>(f)(values);
    }

    template <typename F>
    auto with(F &&f) const
    {
        std::lock_guard lock(mutex);
        return std::forward<F>(f)(std::as_const(values));
    }

    // Stores one value; returns whether it changed, so that the caller emits its change signal
    // outside the lock.
    template <typename T>
    bool store(T Requests::*member, const T &value)
    {
        std::lock_guard lock(mutex);
        if (values.*member == value)
            return false;
        values.*member = value;
        return true;
    }

    template <typename T>
    T load(T Requests::*member) const
    {
        std::lock_guard lock(mutex);
        return values.*member;
    }

private:
    // A standard mutex, so that thread checkers see the hand-over.
    mutable std::mutex mutex;
    Requests values;
};
