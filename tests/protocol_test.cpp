// The command loop and the UCI commands, through the real binary.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/engine_session.h"

using namespace velmor_test;

namespace {

// (clang-format would wrap the block after the version)
// clang-format off
const std::string uci_block =
    "id name Velmor " VELMOR_VERSION " \n"
    "id author Brannow\n"
    "option name Hash type spin default 8 min 4 max 128\n"
    "option name Ponder type check default true\n"
    "option name Full UCI type check default false\n"
    "option name Move Overhead type spin default 10 min 0 max 5000\n"
    "option name Threads type spin default 1 min 1 max 1\n"
    "option name Clear Hash type button\n"
    "option name MultiPV type spin default 1 min 1 max 16\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1500 min 800 max 1800\n"
    "uciok\n";
// clang-format on

using Protocol = EngineSession;

// Iteration numbers of the console search lines ("%3d  %6d    ...").
std::vector<int> console_depths(const std::string& text) {
    static const std::regex line(R"(^ *(\d+)  +-?\d+    +\d+  +\d+    )");
    std::vector<int> depths;
    for (const std::string& l : lines_of(text)) {
        std::smatch m;
        if (std::regex_search(l, m, line)) depths.push_back(std::stoi(m[1]));
    }
    return depths;
}

// ---- transcripts: tests/transcripts/NAME.in run as one write, NAME.out the
// exact output with clock readings and speeds masked. A transcript that ends
// with quit exits 0, any other ends at the end of its input with status 1.

std::filesystem::path transcript_dir() { return std::filesystem::path(VELMOR_TEST_DATA).parent_path() / "transcripts"; }

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(transcript_dir(), ec))
        if (f.path().extension() == ".in") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The transcripts keep the version they were recorded with; the banner and
// the id name line must carry the one in VERSION.
std::string with_this_version(const std::string& recorded) {
    static const std::regex version("Velmor [0-9][^ \n]* ");
    return std::regex_replace(recorded, version, "Velmor " VELMOR_VERSION " ");
}

class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesByteForByte) {
    const auto in = transcript_dir() / (GetParam() + ".in");
    const auto out = transcript_dir() / (GetParam() + ".out");
    engine_run r = run_script(read_file(in));
    std::string got = mask_times(r.output);
    // VELMOR_UPDATE_TRANSCRIPTS=1 rewrites the expected files; review the diff
    if (getenv("VELMOR_UPDATE_TRANSCRIPTS")) std::ofstream(out, std::ios::binary) << got;
    std::string want = with_this_version(read_file(out));
    EXPECT_EQ(got, want);
    const bool quits = want.size() >= 4 && want.compare(want.size() - 4, 4, "Bye\n") == 0;
    EXPECT_EQ(r.status, quits ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Protocol, Transcript, testing::ValuesIn(transcript_names()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// ---- start, end of input, quit

TEST(ProtocolLifecycle, BannerThenQuitSaysByeAndExitsZero) {
    engine_run r = run_script("quit\nisready\n");
    EXPECT_EQ(r.output, banner + "Bye\n");
    EXPECT_EQ(r.status, 0);
}

TEST(ProtocolLifecycle, EndOfInputExitsOneAndALastLineWithoutLineEndIsLost) {
    struct run_case {
        const char* script;
        std::string output;
    } cases[] = {
        {"", banner},
        {"isready\n", banner + "readyok\n"},
        {"isready\nisready", banner + "readyok\n"},
        {"isready\nquit", banner + "readyok\n"},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.script);
        engine_run r = run_script(c.script);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.status, 1);
    }
}

// ---- line reading and the split into word and argument text

TEST_F(Protocol, UciAnswersInAnyLetterCase) {
    for (const char* word : {"uci", "UCI", "Uci"}) EXPECT_EQ(e.ask(std::string(word) + "\n"), uci_block) << word;
}

TEST_F(Protocol, SilentCommandsOutsideASearchPrintNothing) {
    EXPECT_EQ(e.ask("debug\ndebug on\nucinewgame\nstop\nponderhit\ntest\nSTOP\n"), "");
    EXPECT_EQ(e.ask("ISREADY\n"), "readyok\n");
}

TEST_F(Protocol, EmptyBlankAndOverlongFirstWordLinesAreIgnored) {
    EXPECT_EQ(e.ask("\n \n\t\n \t \n"), "");
    // a first word of 128 characters is dropped with the rest of its line
    EXPECT_EQ(e.ask(std::string(128, 'w') + " e2e4\n"), "");
    // 127 characters are still a word, so the rest is read as a move
    EXPECT_EQ(e.ask(std::string(127, 'w') + " zz\n"), "illegal command: zz\n");
}

TEST_F(Protocol, WordsAreSplitAtBlanksAndTabsOnly) {
    EXPECT_EQ(e.ask("\tisready\t\n"), "readyok\n");
    EXPECT_EQ(e.ask("  isready   \n"), "readyok\n");
    EXPECT_EQ(mask_times(e.ask("perft\t1\n")), "perft for depth 1\nNodes: 20   time: <t>   Nodes/sec: <t>\n");
}

// The Windows build (VELMOR_ENGINE=.../velmor.exe) reads standard input as
// text: there CR LF ends a line, and only a CR elsewhere stays in its word.
bool windows_engine() {
    const char* path = getenv("VELMOR_ENGINE");
    return path && std::string(path).ends_with(".exe");
}

TEST_F(Protocol, CarriageReturnStaysInTheWord) {
    if (windows_engine()) GTEST_SKIP() << "the Windows build reads CR LF as a line end";
    EXPECT_EQ(e.ask("uci\r\n"), "illegal command: uci\r\n");
    EXPECT_EQ(e.ask("isready\r\n"), "illegal command: isready\r\n");
    EXPECT_EQ(e.ask("\r\n"), "illegal command: \r\n");
}

TEST_F(Protocol, CarriageReturnLineFeedEndsALineOnWindows) {
    if (!windows_engine()) GTEST_SKIP() << "for the Windows build";
    EXPECT_EQ(e.ask("uci\r\n"), uci_block);
    EXPECT_EQ(e.ask("isready\r\n\r\n"), "readyok\n");
    EXPECT_EQ(e.ask("zz\rx\r\n"), "illegal command: zz\rx\n");
    EXPECT_EQ(e.ask("zz\r\r\n"), "illegal command: zz\r\n");
    // the CR and the LF of one line end in two reads
    e.write_raw("isready\r");
    usleep(300000);
    EXPECT_EQ(e.ask("\n"), "readyok\n");
}

TEST_F(Protocol, UnknownWordsAndBinaryBytes) {
    EXPECT_EQ(e.ask("xyzzy\n"), "illegal command: xyzzy\n");
    // two words that name no command: only the second is reported
    EXPECT_EQ(e.ask("foo bar\n"), "illegal command: bar\n");
    EXPECT_EQ(e.ask("foo bar baz\n"), "illegal command: bar baz\n");
    EXPECT_EQ(e.ask("\x01\xff\x7f isready\n"), "illegal command: isready\n");
    EXPECT_EQ(e.ask("\x80\x81\xfe\n"), "illegal command: \x80\x81\xfe\n");
    // a zero byte ends the text of its line
    EXPECT_EQ(e.ask(std::string("isready\0board\n", 14)), "readyok\n");
}

// Lines are read whole up to the stated limit; a longer one is refused
// whole, with one line, and what follows its end is the next line.
TEST_F(Protocol, LongLinesAreReadWholeOrRefusedWhole) {
    const int limit = input_line_size - 1;
    std::string whole(limit - 3, 'a');
    whole.back() = 'b';
    EXPECT_EQ(e.ask("zz " + whole + "\n"), "illegal command: " + whole + "\n");
    const std::string refused = "Error, line longer than " + std::to_string(limit) + " characters ignored\n";
    EXPECT_EQ(e.ask("zz " + whole + "c\nisready\n"), refused + "readyok\n");
    EXPECT_EQ(e.ask("isready " + std::string(3 * limit, 'x') + "\nisready\n"), refused + "readyok\n");
}

// ---- setoption

TEST_F(Protocol, SetoptionHashSizes) {
    struct option_case {
        const char* line;
        const char* said;
    } cases[] = {
        {"setoption name Hash value 1", "setting hash size to 16\n"},
        {"setoption name Hash value 2", "setting hash size to 4\n"},
        {"setoption name Hash value 3", "setting hash size to 4\n"},
        {"setoption name Hash value 0", "setting hash size to 4\n"},
        {"setoption name Hash value -7", "setting hash size to 4\n"},
        {"setoption name Hash value 4", "setting hash size to 4\n"},
        {"setoption name Hash value 100", "setting hash size to 100\n"},
        {"setoption name Hash value 255", "setting hash size to 255\n"},
        {"setoption name Hash value 256", "setting hash size to 256\n"},
        {"setoption name Hash value 1000", "setting hash size to 256\n"},
        {"setoption name Hash value 99999999999", "setting hash size to 256\n"},
        {"setoption name Hash value x", "setting hash size to 4\n"},
        {"setoption name HASH value 64", "setting hash size to 64\n"},
        {"setoption NAME hash VALUE 32", "setting hash size to 32\n"},
        {"setoption name Ponder value false", "unsupported option: Ponder value false\n"},
        {"setoption name Threads value 2", ""},  // announced, with one thread the only value
        {"setoption name Threadsafe value 2", "unsupported option: Threadsafe value 2\n"},
        // a longer name that starts with hash is no unsupported option; "value"
        // is then looked for at its fixed place and missed
        {"setoption name Hashes value 64", ""},
        {"setoption name Hash", ""},
        {"setoption name Hash size 64", ""},
        {"setoption Hash value 64", ""},
        {"setoption", ""},
    };
    for (const option_case& c : cases) EXPECT_EQ(e.ask(std::string(c.line) + "\n"), c.said) << c.line;
}

// ---- go

TEST_F(Protocol, GoMovestogoEchoesTheRestOfTheLine) {
    ASSERT_TRUE(e.send_and_wait_line("go movestogo 30 wtime 60000 btime 60000 depth 1", "bestmove"));
    std::vector<std::string> lines = lines_of(e.recent());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "got 30 from line 30 wtime 60000 btime 60000 depth 1");
    EXPECT_EQ(mask_times(lines[1] + "\n"), "cur_time: <t>    stop_time: <t> \n");
    // eight tenths of a thirtieth of the clock
    EXPECT_EQ(lines[2], "Using 1.600  secs out of 58.400 time left");
    EXPECT_EQ(e.ask(""), "");
}

// The share comes from the clock of the side to move, whichever it is.
TEST_F(Protocol, GoTakesTheShareFromTheMoversClock) {
    struct clock_case {
        const char* position;
        const char* go;
        const char* using_line;
    } cases[] = {
        {"position startpos", "go depth 1 wtime 60000 btime 100", "Using 1.500  secs out of 58.500 time left"},
        {"position startpos moves e2e4", "go depth 1 wtime 60000 btime 100", "Using 0.2  secs out of 0.98 time left"},
        {"position startpos", "go depth 1 wtime 100 btime 60000", "Using 0.2  secs out of 0.98 time left"},
        {"position startpos moves e2e4", "go depth 1 wtime 100 btime 60000",
         "Using 1.500  secs out of 58.500 time left"},
    };
    for (const clock_case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        EXPECT_EQ(e.ask(std::string(c.position) + "\n"), "");
        ASSERT_TRUE(e.send_and_wait_line(c.go, "bestmove"));
        EXPECT_EQ(find_line(e.recent(), "Using "), c.using_line);
        EXPECT_EQ(e.ask(""), "");
    }
}

TEST_F(Protocol, DepthOfAGoStaysForLaterSearches) {
    ASSERT_TRUE(e.send_and_wait_line("go depth 3", "bestmove"));
    EXPECT_EQ(console_depths(e.recent()), (std::vector<int>{3, 3}));
    // a clock of 100 s would allow far deeper iterations
    ASSERT_TRUE(e.send_and_wait_line("go wtime 100000 btime 100000", "bestmove"));
    std::vector<int> depths = console_depths(e.recent());
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.back(), 3);
    for (int d : depths) EXPECT_LE(d, 3);
    EXPECT_EQ(e.ask(""), "");
}

TEST_F(Protocol, UciSearchPrintsInfoLinesAndBestmoveWithPonder) {
    ASSERT_EQ(e.ask("uci\n"), uci_block);
    ASSERT_TRUE(e.send_and_wait_line("go depth 3 wtime 100000 btime 100000", "bestmove"));
    static const std::regex info(R"(^info depth 3 score cp -?\d+ time \d+ nodes \d+ pv ([a-h][1-8][a-h][1-8] ){1,3}$)");
    static const std::regex best(R"(^bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]$)");
    std::vector<std::string> lines = lines_of(e.recent());
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i + 1 < lines.size(); i++) EXPECT_TRUE(std::regex_match(lines[i], info)) << lines[i];
    EXPECT_TRUE(std::regex_match(lines.back(), best)) << lines.back();
    // the best move is the first move of the last variation printed
    EXPECT_EQ(lines.back().substr(9, 4), lines[lines.size() - 2].substr(lines[lines.size() - 2].find(" pv ") + 4, 4));
    EXPECT_EQ(e.ask(""), "");
}

TEST_F(Protocol, GoKeywordsAreCaseSensitive) {
    // "DEPTH" is no keyword: the default of 50 iterations stays, and the clock
    // of 0 ms stops the search at its first poll
    ASSERT_TRUE(e.send_and_wait_line("go DEPTH 1 WTIME 100000", "bestmove"));
    EXPECT_NE(e.recent().find("Using 0.0  secs out of 0.0 time left\n"), std::string::npos) << e.recent();
    EXPECT_NE(e.recent().find("Nodes: 8192 "), std::string::npos) << e.recent();
}

TEST_F(Protocol, InfiniteSearchWithStopInTheSameWrite) {
    ASSERT_EQ(e.ask("uci\n"), uci_block);
    e.mark();
    // the line after the stop is a command again, not search input
    e.write_raw("go infinite\nstop\nisready\n");
    ASSERT_TRUE(e.wait_line("readyok"));
    std::vector<std::string> lines = lines_of(e.recent());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "readyok");
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 9), "bestmove ");
    EXPECT_EQ(e.recent().find("Unexpected command"), std::string::npos) << e.recent();
    EXPECT_EQ(e.ask(""), "");
}

TEST_F(Protocol, OnlyStopPonderhitAndQuitActDuringASearch) {
    e.mark();
    e.write_raw("go infinite\nisready\nboard\nSTOPPED\n");
    ASSERT_TRUE(e.wait_line("bestmove"));
    std::string said = e.recent();
    EXPECT_NE(said.find("Unexpected command: isready\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Unexpected command: board\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("readyok"), std::string::npos) << said;
    EXPECT_EQ(e.ask(""), "");
}

TEST_F(Protocol, PonderSearchWaitsForPonderhitOrStop) {
    ASSERT_EQ(e.ask("uci\n"), uci_block);
    // the iterations end at depth 2, then the engine waits for the front end
    e.mark();
    e.send("go ponder depth 2 wtime 100000 btime 100000");
    EXPECT_FALSE(e.wait_line("bestmove", 300));
    e.send("ponderhit");
    ASSERT_TRUE(e.wait_line("bestmove"));
    e.mark();
    e.send("go infinite depth 2");
    EXPECT_FALSE(e.wait_line("bestmove", 300));
    e.send("ponderhit");  // an infinite search is no ponder search
    EXPECT_FALSE(e.wait_line("bestmove", 300));
    e.send("stop");
    ASSERT_TRUE(e.wait_line("bestmove"));
    EXPECT_EQ(e.ask(""), "");
}

TEST(ProtocolLifecycle, QuitDuringASearchExitsZero) {
    engine_process e;
    e.write_raw("go infinite\nquit\n");
    EXPECT_EQ(e.wait_exit(), 0);
    EXPECT_NE(e.output().find("Quitting during think, bye\n"), std::string::npos);
    EXPECT_EQ(e.output().find("bestmove"), std::string::npos);
}

TEST(ProtocolLifecycle, EndOfInputDuringASearchOrTheWaitExitsOne) {
    for (const char* script : {"go infinite\n", "go infinite depth 1\n", "go ponder depth 1\n"}) {
        SCOPED_TRACE(script);
        engine_run r = run_script(script);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output.find("bestmove"), std::string::npos);
    }
}

// ---- position and bare moves (the prints of board are in the transcripts)

TEST_F(Protocol, PositionMovesAndBareMoves) {
    const std::string start_board = e.ask("board\n");
    EXPECT_EQ(e.ask("position startpos moves e2e4 x7x5\n"), "Error, Invalid move: x7x5 \n");
    const std::string after_e2e4 = e.ask("board\n");
    EXPECT_EQ(e.ask("position startpos\ne2e4\nboard\n"), after_e2e4);
    EXPECT_EQ(e.ask("position startpos\nfoo e2e4\nboard\n"), after_e2e4);
    EXPECT_EQ(e.ask("position startpos\nE2E4\n"), "illegal command: E2E4\n");
    EXPECT_EQ(e.ask("e2e5\n"), "illegal command: e2e5\n");
    EXPECT_EQ(e.ask("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nboard\n"), start_board);
    // e7e8 alone names no move where the pawn can only promote
    EXPECT_EQ(e.ask("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8\n"), "Error, Invalid move: a7a8 \n");
    EXPECT_EQ(e.ask("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q e8d7\n"), "");
    EXPECT_EQ(e.ask("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1\na7a8n\nmoves\n"),
              "e8d8 \ne8f8 \ne8e7 \ne8f7 \ne8d7 \n");
}

}  // namespace
