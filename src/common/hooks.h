#pragma once

#include <utility>

// Calls a hook (a std::function seam) when one is set. It runs from a copy, so a hook
// that replaces itself, or is replaced by what it calls, is not destroyed while it runs.
template <typename F, typename... Args> void callHook(const F &hook, Args &&...args) {
    if (F h = hook)
        h(std::forward<Args>(args)...);
}

// Asks a query hook, from a copy as callHook does; `unset` when none is set.
template <typename F, typename... Args> bool askHookOr(bool unset, const F &hook, Args &&...args) {
    if (F h = hook)
        return h(std::forward<Args>(args)...);
    return unset;
}

// A query hook left empty answers false.
template <typename F> bool askHook(const F &hook) {
    return askHookOr(false, hook);
}
