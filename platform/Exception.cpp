/*
 * Fills the single placeholder in the engine's fixed messages and builds the message of
 * EListError.
 */
#include "Exception.h"

namespace qx {

namespace {
// Only the first "%s" or "%d" is replaced; a lone '%' at the end is never inspected, and a pattern
// without a placeholder comes back unchanged. Example: "(%d)" with 5 gives "(5)".
std::string ReplacePlaceholder(const std::string& pattern, const std::string& value) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] == '%' && (pattern[i + 1] == 's' || pattern[i + 1] == 'd'))
            return pattern.substr(0, i) + value + pattern.substr(i + 2);
    }
    return pattern;
}
}  // namespace

std::string FormatMessage(const std::string& pattern, const std::string& value) {
    return ReplacePlaceholder(pattern, value);
}

std::string FormatMessage(const std::string& pattern, long long value) {
    return ReplacePlaceholder(pattern, std::to_string(value));
}

EListError::EListError(long long index)
    : Exception(FormatMessage("List index out of bounds (%d)", index)) {}

}  // namespace qx
