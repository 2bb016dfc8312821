/*
 * Finds the known name that a written word was probably meant to be, and puts it as a question for
 * a message. DidYouMean wraps NearestName, which first takes the closest name by EditDistance
 * within a limit that grows with the word's length, and only when there is none looks for a name
 * that ends in the word after a separator. EditDistance and SameName ignore ASCII case, and
 * nothing is kept between calls.
 */
#include "hostreceiver/NearestName.h"

#include <algorithm>
#include <vector>

#include "hostbase/AsciiCase.h"

namespace hostreceiver {
namespace {

using hostbase::LowerAscii;

bool EndsInAfterSeparator(std::string_view a_name, std::string_view a_word) noexcept
{
    // A name no longer than the word has no room for a separator; at equal lengths start would be
    // 0 and start - 1 would wrap.
    if (a_name.size() <= a_word.size()) {
        return false;
    }
    const std::size_t start = a_name.size() - a_word.size();
    const char separator = a_name[start - 1];
    if (separator != '_' && separator != '.') {
        return false;
    }
    return SameName(a_name.substr(start), a_word);
}

// The digits of a name, in order: its numbers, which a slip of the hand does not change.
std::string Digits(std::string_view a_name)
{
    std::string digits;
    for (const char c : a_name) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

}  // namespace

bool SameName(std::string_view a_a, std::string_view a_b) noexcept
{
    return hostbase::EqualsIgnoringAsciiCase(a_a, a_b);
}

std::size_t EditDistance(std::string_view a_from, std::string_view a_to)
{
    // Three rows of the optimal string alignment table: the two before the current one are needed
    // for a swap of neighbours.
    const std::size_t width = a_to.size() + 1;
    std::vector<std::size_t> beforePrevious(width), previous(width), current(width);
    for (std::size_t j = 0; j < width; ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a_from.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j < width; ++j) {
            const bool same = LowerAscii(a_from[i - 1]) == LowerAscii(a_to[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // A swap of neighbours costs one edit, not two: OnCancle to OnCancel is 1. It looks
            // back two rows and two columns, hence the guards on i and j.
            if (i > 1 && j > 1 && LowerAscii(a_from[i - 1]) == LowerAscii(a_to[j - 2]) &&
                LowerAscii(a_from[i - 2]) == LowerAscii(a_to[j - 1])) {
                current[j] = std::min(current[j], beforePrevious[j - 2] + 1);
            }
        }
        // After both swaps previous holds the finished row, and current the oldest one, which the
        // next pass overwrites.
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return previous[width - 1];
}

std::optional<std::string_view> NearestName(std::string_view a_word, std::span<const std::string_view> a_known)
{
    if (a_word.empty()) {
        return std::nullopt;
    }
    // One edit for every three letters, but at least one: 8 letters allow 2, 2 letters allow 1.
    const std::size_t allowed = std::max<std::size_t>(1, a_word.size() / 3);
    const std::string digits = Digits(a_word);
    std::optional<std::string_view> nearest;
    std::size_t nearestDistance = allowed + 1;
    for (const std::string_view name : a_known) {
        if (name == a_word) {
            continue;  // offering what was written would fix nothing
        }
        if (Digits(name) != digits) {
            continue;  // a number written is meant: script17 is no slip for script1
        }
        const std::size_t distance = EditDistance(a_word, name);
        // Strictly less, so the first of equally near names wins. A name that differs only in case
        // has distance 0 and is offered.
        if (distance < nearestDistance) {
            nearest = name;
            nearestDistance = distance;
        }
    }
    if (nearest) {
        return nearest;
    }
    // Catches a word written without its prefix: OnCancel is 12 edits from StarMapMenu_OnCancel,
    // far over the limit, but follows its '_'.
    for (const std::string_view name : a_known) {
        if (EndsInAfterSeparator(name, a_word)) {
            return name;
        }
    }
    return std::nullopt;
}

std::string DidYouMean(std::string_view a_word, std::span<const std::string_view> a_known)
{
    const auto nearest = NearestName(a_word, a_known);
    return nearest ? "did you mean " + std::string(*nearest) + "?" : std::string();
}

}  // namespace hostreceiver
