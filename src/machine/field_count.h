// The number of members of a plain struct, found by how many initialisers its braces take. The
// save state counts the members of every struct it copies, so that a member added later cannot
// be left out of the state file without the build saying so.
#pragma once

#include <cstddef>

namespace kelvaron {

namespace field_count_detail {

// Converts to any member type.
struct AnyMember {
    template <class T> constexpr operator T() const;
};

} // namespace field_count_detail

template <class T, class... Members> constexpr std::size_t field_count() {
    if constexpr (requires { T{Members{}..., field_count_detail::AnyMember{}}; })
        return field_count<T, Members..., field_count_detail::AnyMember>();
    else
        return sizeof...(Members);
}

} // namespace kelvaron
