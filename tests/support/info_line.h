// One UCI "info depth" line of the engine's search report, parsed.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "support/text.h"

namespace velmor_test {

struct info_line {
    int depth = 0;
    int multipv = 0;  // 0: no multipv field
    bool mate = false;
    int score = 0;
    long long time = 0, nodes = 0;
    std::vector<std::string> pv;
};

// "info depth D [multipv K] score cp|mate S time T nodes N pv ..." exactly as
// the engine writes it, or false.
inline bool parse_info(const std::string& line, info_line& out) {
    static const std::regex re(
        "info depth (\\d+) (?:multipv (\\d+) )?score (cp|mate) (-?\\d+) time (\\d+) nodes (\\d+) pv "
        "((?:[a-h][1-8][a-h][1-8][nbrq]? )*)");
    std::smatch m;
    if (!std::regex_match(line, m, re)) return false;
    out.depth = std::stoi(m[1]);
    out.multipv = m[2].matched ? std::stoi(m[2]) : 0;
    out.mate = m[3] == "mate";
    out.score = std::stoi(m[4]);
    out.time = std::stoll(m[5]);
    out.nodes = std::stoll(m[6]);
    out.pv = words(m[7]);
    return true;
}

}  // namespace velmor_test
