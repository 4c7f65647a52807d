#include "terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavix {
namespace {

using namespace std::chrono_literals;
using Ev = InputEvent;
using Events = std::vector<InputEvent>;

Ev K(int ascii, int scan) { return Ev::Key({static_cast<std::uint8_t>(ascii), static_cast<std::uint8_t>(scan)}); }
Ev X(int scan) { return K(0, scan); }

struct Case {
  std::string bytes;
  Events events;
};

// What users' terminals send, and the BIOS readings they must come out as.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // plain keys
      {"a", {K('a', 30)}},
      {"Z", {K('Z', 44)}},
      {"7", {K('7', 8)}},
      {" ", {K(' ', 57)}},
      {"\r", {K(13, 28)}},
      {"\t", {K(9, 15)}},
      {"\x7f", {K(8, 14)}},
      {"\x08", {K(127, 14)}},
      {"\x13", {K(19, 31)}},  // Ctrl+S arrives as a key
      {"\x11", {K(17, 16)}},  // Ctrl+Q
      {"\x03", {K(3, 46)}},   // Ctrl+C
      {"\x1b", {K(27, 1)}},   // lone Esc, after the timeout
      {"\x1b\x1b", {K(27, 1), K(27, 1)}},
      {"\x1b"
       "1",
       {K(27, 1), K('1', 2)}},
      // Alt+letter
      {"\x1bn", {X(49)}},
      {"\x1b"
       "f",
       {X(33)}},
      {"\x1b"
       "D",
       {X(32)}},
      {"\x1bO", {X(24)}},  // Alt+O, told from SS3 by the timeout
      // xterm, VTE cursor keys in both modes
      {"\x1b[A", {X(72)}},
      {"\x1b[B", {X(80)}},
      {"\x1b[C", {X(77)}},
      {"\x1b[D", {X(75)}},
      {"\x1b[H", {X(71)}},
      {"\x1b[F", {X(79)}},
      {"\x1bOA", {X(72)}},
      {"\x1bOB", {X(80)}},
      {"\x1bOC", {X(77)}},
      {"\x1bOD", {X(75)}},
      {"\x1bOH", {X(71)}},
      {"\x1bOF", {X(79)}},
      {"\x1b[1;5D", {X(115)}},
      {"\x1b[1;5C", {X(116)}},
      {"\x1b[1;5F", {X(117)}},
      {"\x1b[1;2A", {X(72)}},  // shift adds nothing the PC reports
      {"\x1b[2~", {X(82)}},
      {"\x1b[3~", {X(83)}},
      {"\x1b[5~", {X(73)}},
      {"\x1b[6~", {X(81)}},
      {"\x1b[4;5~", {X(117)}},
      {"\x1b[Z", {X(15)}},
      // function keys
      {"\x1bOP", {X(59)}},
      {"\x1bOQ", {X(60)}},
      {"\x1bOR", {X(61)}},
      {"\x1bOS", {X(62)}},
      {"\x1b[15~", {X(63)}},
      {"\x1b[17~", {X(64)}},
      {"\x1b[18~", {X(65)}},
      {"\x1b[19~", {X(66)}},
      {"\x1b[20~", {X(67)}},
      {"\x1b[21~", {X(68)}},
      {"\x1b[1;2P", {X(84)}},  // Shift+F1
      // screen, tmux, older VTE
      {"\x1b[1~", {X(71)}},
      {"\x1b[4~", {X(79)}},
      {"\x1b[11~", {X(59)}},
      {"\x1b[12~", {X(60)}},
      {"\x1b[13~", {X(61)}},
      {"\x1b[14~", {X(62)}},
      // rxvt
      {"\x1b[7~", {X(71)}},
      {"\x1b[8~", {X(79)}},
      {"\x1bOd", {X(115)}},
      {"\x1bOc", {X(116)}},
      {"\x1b[8^", {X(117)}},
      {"\x1b[5^", {X(132)}},
      {"\x1b[3$", {X(83)}},
      {"\x1b[a", {X(72)}},
      // Linux console
      {"\x1b[[A", {X(59)}},
      {"\x1b[[B", {X(60)}},
      {"\x1b[[E", {X(63)}},
      // UTF-8 typed text
      {"\xc3\xa9", {K(130, 0)}},
      {"\xe2\x96\x91", {K(176, 0)}},
      {"\xe2\x82\xac", {}},      // euro sign: not in the code page
      {"\xf0\x9f\x98\x80", {}},  // emoji
      {"\xf0\x90\x81\x81", {}},  // U+10041, not A
      {"\xf0\x92\x95\x94", {}},  // U+12554, not the double frame's corner
      {"\xc0\xa0", {}},          // overlong space
      {"\xff", {}},
      // unknown sequences vanish whole
      {"\x1b[?1;2c", {}},
      {"\x1b[I", {}},  // focus in
      {"\x1b[99~", {}},
      {"\x1b[200~", {}},
      {"\x1bOx", {}},
      // SGR mouse
      {"\x1b[<0;10;5M", {Ev::Move(5, 10), Ev::Press(MouseDriver::kLeft)}},
      {"\x1b[<0;10;5m", {Ev::Move(5, 10), Ev::Release(MouseDriver::kLeft)}},
      {"\x1b[<2;80;25M", {Ev::Move(25, 80), Ev::Press(MouseDriver::kRight)}},
      {"\x1b[<2;1;1m", {Ev::Move(1, 1), Ev::Release(MouseDriver::kRight)}},
      {"\x1b[<35;3;4M", {Ev::Move(4, 3)}},  // motion, no button
      {"\x1b[<32;3;4M", {Ev::Move(4, 3)}},  // drag with left held
      {"\x1b[<1;3;4M", {Ev::Move(4, 3)}},   // middle button
      // the wheel, a notch a report, with the pointer's cell
      {"\x1b[<64;3;4M", {Ev::Move(4, 3), Ev::Wheel(-1)}},
      {"\x1b[<65;3;4M", {Ev::Move(4, 3), Ev::Wheel(1)}},
      {"\x1b[<80;3;4M", {Ev::Move(4, 3), Ev::Wheel(-1)}},                  // with Ctrl
      {"\x1b[<66;3;4M", {Ev::Move(4, 3)}},                                 // sideways
      {"\x1b[<65;3;4m", {Ev::Move(4, 3)}},                                 // no release to a notch
      {"\x1b[<129;3;4M", {}},                                              // button 9
      {"\x1b[<16;7;8M", {Ev::Move(8, 7), Ev::Press(MouseDriver::kLeft)}},  // with Ctrl
      {"\x1b[<0;0;0M", {}},
      // X10 mouse from a terminal without SGR reports
      {"\x1b[M !!", {Ev::Move(1, 1), Ev::Press(MouseDriver::kLeft)}},
      {"\x1b[M#!!", {Ev::Move(1, 1), Ev::Release(MouseDriver::kLeft), Ev::Release(MouseDriver::kRight)}},
      {"\x1b[M#\x01\x01", {}},  // a release outside the screen
      {"\x1b[M`!!", {Ev::Move(1, 1), Ev::Wheel(-1)}},
      {"\x1b[Ma\"!", {Ev::Move(1, 2), Ev::Wheel(1)}},
      // sequences back to back
      {"\x1b[Ab\x1b[B", {X(72), K('b', 48), X(80)}},
      {"\x1b[<35;2;2M\x1b[<35;3;2M", {Ev::Move(2, 2), Ev::Move(2, 3)}},
      {"\x1b[1;5\x1b[A", {X(72)}},  // broken off by a new sequence
  };
  return cases;
}

std::string Show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else
      out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
  }
  return out;
}

// Feeds the pieces a millisecond apart, polling in between, then lets the timeout pass.
Events DecodeAll(const std::vector<std::string>& pieces) {
  InputDecoder d;
  auto t = 0ms;
  for (const std::string& p : pieces) {
    d.Feed(p, t);
    t += 1ms;
    d.Poll(t);
  }
  d.Poll(t + 1s);
  return d.TakeEvents();
}

TEST(InputDecoder, Table) {
  for (const Case& c : Cases()) EXPECT_EQ(DecodeAll({c.bytes}), c.events) << Show(c.bytes);
}

TEST(InputDecoder, EverySplitGivesTheSameEvents) {
  for (const Case& c : Cases()) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(DecodeAll({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.events) << Show(c.bytes) << " cut " << cut;
    std::vector<std::string> bytes;
    for (char ch : c.bytes) bytes.emplace_back(1, ch);
    EXPECT_EQ(DecodeAll(bytes), c.events) << Show(c.bytes) << " byte by byte";
  }
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Garbage or an attack rather than a key: none of it may become keys, in one read or cut
// anywhere into two. What follows it decodes.
TEST(InputDecoder, AnOverLongSequenceVanishesWhole) {
  const std::vector<Case> cases = {
      {"\x1b[" + Repeat("1;", 59) + "1~", {}},
      {"\x1b[<" + Repeat("0;", 40) +
           "10;5M"
           "q",
       {K('q', 16)}},
      {"\x1b[" + Repeat("9", 80) + "\x1b[A", {X(72)}},
      {"\x1bO" + Repeat("1;", 40) + "P", {}},
      {"\x1b[" + Repeat("1;", 200) + "\r", {K(13, 28)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll({c.bytes}), c.events) << Show(c.bytes);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(DecodeAll({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.events) << Show(c.bytes) << " cut " << cut;
  }
}

TEST(InputDecoder, EscWaitsForTheTimeoutAndSaysHowLong) {
  InputDecoder d;
  EXPECT_EQ(d.WaitLimit(0ms), std::nullopt);
  d.Feed("\x1b", 100ms);
  d.Poll(100ms + InputDecoder::kEscTimeout - 1ms);
  EXPECT_TRUE(d.TakeEvents().empty());
  EXPECT_EQ(d.WaitLimit(110ms), InputDecoder::kEscTimeout - 10ms);
  // A piece of the same sequence does not restart the wait.
  d.Feed("[", 120ms);
  EXPECT_EQ(d.WaitLimit(120ms), InputDecoder::kEscTimeout - 20ms);
  d.Feed("B", 125ms);
  EXPECT_EQ(d.TakeEvents(), (Events{X(80)}));
  EXPECT_EQ(d.WaitLimit(125ms), std::nullopt);

  d.Feed("x\x1b", 200ms);
  EXPECT_EQ(d.TakeEvents(), (Events{K('x', 45)}));
  d.Poll(200ms + InputDecoder::kEscTimeout);
  EXPECT_EQ(d.TakeEvents(), (Events{K(27, 1)}));
  EXPECT_EQ(d.WaitLimit(300ms), std::nullopt);
}

TEST(InputDecoder, TruncatedSequencesAreDroppedAtTheTimeout) {
  for (const char* cut : {"\x1b[", "\x1b[1;5", "\x1b[<0;10;5", "\x1b[[", "\xe2\x96", "\x1b[M !"}) {
    InputDecoder d;
    d.Feed(cut, 0ms);
    d.Poll(1s);
    EXPECT_TRUE(d.TakeEvents().empty()) << Show(cut);
    EXPECT_EQ(d.WaitLimit(1s), std::nullopt) << Show(cut);
    d.Feed("q", 1s);  // and the decoder is clean afterwards
    EXPECT_EQ(d.TakeEvents(), (Events{K('q', 16)})) << Show(cut);
  }
}

// Random and mutated input: never crashes, never keeps bytes forever, and a known sequence
// placed between random bytes decodes whole or not at all, never as loose keys from its inside.
TEST(InputDecoder, FuzzSeeded) {
  const auto& cases = Cases();
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
      std::string input;
      const int parts = 1 + static_cast<int>(rng() % 6);
      for (int p = 0; p < parts; ++p) {
        std::string piece = cases[rng() % cases.size()].bytes;
        switch (rng() % 4) {
          case 0:  // flip a byte
            if (!piece.empty()) piece[rng() % piece.size()] = static_cast<char>(rng());
            break;
          case 1:  // cut short
            piece.resize(rng() % (piece.size() + 1));
            break;
          case 2:  // random bytes
            piece.clear();
            for (int i = static_cast<int>(rng() % 8); i > 0; --i) piece += static_cast<char>(rng());
            break;
          default: break;
        }
        input += piece;
      }
      InputDecoder d;
      auto t = 0ms;
      for (std::size_t pos = 0; pos < input.size();) {
        const std::size_t n = 1 + rng() % 5;
        d.Feed(std::string_view(input).substr(pos, n), t);
        pos += n;
        t += std::chrono::milliseconds(rng() % 60);
        d.Poll(t);
      }
      d.Poll(t + 1s);
      ASSERT_EQ(d.WaitLimit(t + 1s), std::nullopt) << "seed " << seed;
      for (const Ev& e : d.TakeEvents()) {
        if (e.kind == Ev::Kind::kMouseMove) {
          ASSERT_TRUE(e.row >= 1 && e.col >= 1);
        }
      }
    }
  }
  // A sequence broken off by a control byte leaks none of its parameter bytes as keys, and
  // the key after it decodes.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string junk;
    for (int i = static_cast<int>(rng() % 6); i > 0; --i) {
      const char c = static_cast<char>(0x20 + rng() % 0x20);
      if (c != '$') junk += c;
    }
    const Events got = DecodeAll({"\x1b[" + junk + "\r", "\x1b[5~"});
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), X(73)) << Show(junk);
    // Only the CR may come out besides what the junk formed as one sequence.
    for (const Ev& e : got) {
      ASSERT_TRUE(e.kind != Ev::Kind::kKey || e.key.ascii == 0 || e.key.ascii == 13) << Show(junk);
    }
  }
}

}  // namespace
}  // namespace tavix
