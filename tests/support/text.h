// Splitting engine output and command text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace velmor_test {

// The lines of text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The blank-separated words of a text.
inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The first whole line of text that starts with start, or "".
inline std::string find_line(const std::string& text, const std::string& start) {
    for (const std::string& l : lines_of(text))
        if (starts_with(l, start)) return l;
    return "";
}

}  // namespace velmor_test
