#pragma once
// The known name a mistyped one was most likely meant to be, for "did you mean ...?" hints in the
// host's errors. Needs no operating system.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hostreceiver {

// Whether two names are the same but for ASCII case, as Papyrus names are.
bool SameName(std::string_view a_a, std::string_view a_b) noexcept;

// The number of single-character edits (insert, delete, replace, or swap two neighbours) that turn
// a_from into a_to, ignoring ASCII case.
std::size_t EditDistance(std::string_view a_from, std::string_view a_to);

// The name of a_known nearest to a_word: the one fewest edits away, when that is at most a third of
// a_word's length (at least one edit); otherwise the one that ends in a_word after a "_" or a "."
// (so "OnCancel" finds "StarMapMenu_OnCancel"). Ties go to the earlier name. A name equal to
// a_word is never the result (one differing in case may be), and neither is one whose digits, in
// order, differ from a_word's: a number is written as meant ("script17" finds no "script1"). Nothing
// when no name is near, or a_word is empty. The result points into a_known.
std::optional<std::string_view> NearestName(std::string_view a_word, std::span<const std::string_view> a_known);

// "did you mean NAME?" with the nearest name, or empty when there is none.
std::string DidYouMean(std::string_view a_word, std::span<const std::string_view> a_known);

}  // namespace hostreceiver
