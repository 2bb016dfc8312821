/*
 * Turns a source file path into a short name for reports by first tidying the path as text, then
 * cutting it down to what follows a source folder. The disk is not consulted, so links are not
 * resolved and the path need not exist. Separators become '/' and "." and ".." are folded away
 * before the folder search, so a folder that ".." cancels cannot match.
 */
#include "diag/SourcePath.h"

#include <regex>
#include <vector>

namespace diag {
namespace detail {
namespace {

constexpr bool IsSeparator(char a_char) noexcept
{
    return a_char == '/' || a_char == '\\';
}

constexpr bool IsDriveLetter(char a_char) noexcept
{
    return (a_char >= 'A' && a_char <= 'Z') || (a_char >= 'a' && a_char <= 'z');
}

}  // namespace

std::string NormaliseLexically(std::string_view a_path)
{
    if (a_path.empty()) {
        return {};
    }

    // The root: a drive ("C:") or a network host ("\\host"), then a root separator.
    std::string root;
    std::size_t pos = 0;
    if (a_path.size() >= 2 && IsDriveLetter(a_path[0]) && a_path[1] == ':') {
        root.assign(a_path.substr(0, 2));
        pos = 2;
    } else if (a_path.size() >= 3 && IsSeparator(a_path[0]) && IsSeparator(a_path[1]) &&
               !IsSeparator(a_path[2])) {
        const auto hostEnd = a_path.find_first_of("/\\", 2);
        const auto host = a_path.substr(2, hostEnd == std::string_view::npos ? std::string_view::npos
                                                                              : hostEnd - 2);
        root = "//";
        root.append(host);
        pos = 2 + host.size();
    }
    // Without this separator a drive path is relative: "C:../x" keeps its "..", while "C:/../x"
    // becomes "C:/x".
    const bool hasRootSeparator = pos < a_path.size() && IsSeparator(a_path[pos]);
    if (hasRootSeparator) {
        root.push_back('/');
    }

    // Views into a_path, so nothing is copied until the join below.
    std::vector<std::string_view> elements;
    while (pos < a_path.size()) {
        while (pos < a_path.size() && IsSeparator(a_path[pos])) {
            ++pos;
        }
        auto end = pos;
        while (end < a_path.size() && !IsSeparator(a_path[end])) {
            ++end;
        }
        const auto element = a_path.substr(pos, end - pos);
        pos = end;

        if (element.empty() || element == ".") {
            continue;
        }
        if (element == "..") {
            // Only a real name can be cancelled: "a/../../b" drops "a", then keeps the second ".."
            // and gives "../b".
            if (!elements.empty() && elements.back() != "..") {
                elements.pop_back();
                continue;
            }
            if (hasRootSeparator) {
                continue;  // nothing lies above the root
            }
        }
        elements.push_back(element);
    }

    std::string normal = std::move(root);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i != 0) {
            normal.push_back('/');
        }
        normal.append(elements[i]);
    }
    // Everything cancelled out, as in "a/..". Only an empty input gives an empty result.
    if (normal.empty()) {
        normal = ".";
    }
    return normal;
}

}  // namespace detail

std::string ShortenSourcePath(std::string_view a_path)
{
    std::string normal = detail::NormaliseLexically(a_path);

    // Compiled once; a function-local static is initialised thread-safely, and a fatal report may be
    // raised on any thread.
    static const std::regex kBelowSourceFolder{R"((?:^|[\\\/])(?:include|src)[\\\/](.*)$)",
                                               std::regex::ECMAScript};
    // Holds iterators into normal, which must stay unchanged until str() has copied the group.
    std::smatch match;
    try {
        // The leftmost folder wins: "C:/src/app/src/main.cpp" gives "app/src/main.cpp".
        if (std::regex_search(normal, match, kBelowSourceFolder)) {
            return match[1].str();
        }
    } catch (const std::regex_error&) {
        // A path too long for the matcher is shown whole.
    }
    return normal;
}

}  // namespace diag
