// The pictures from the real binary: through pipes, and never a PNG onto a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

// A PSF2 font of 256 empty 8x16 glyphs in code page order: enough to make a picture.
std::string BlankFont() {
  std::string font = "\x72\xb5\x4a\x86";
  for (unsigned v : {0u, 32u, 0u, 256u, 16u, 16u, 8u})
    for (int i = 0; i < 4; ++i) font += static_cast<char>((v >> (8 * i)) & 0xFF);
  return font + std::string(256 * 16, '\0');
}

unsigned BigEndian(const std::string& b, std::size_t at) {
  unsigned v = 0;
  for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<unsigned char>(b[i]);
  return v;
}

TEST(Pictures, FromAPipeToAPipe) {
  TempDir dir;
  dir.Write("font.psf", BlankFont());
  const std::string doc = "@X1FHi\r\nthere\r\n";
  const auto html = RunPiped(TavixLaunch(dir, {"--html", "-"}), doc);
  EXPECT_EQ(ExitCode(html.status), 0) << html.err;
  EXPECT_NE(html.out.find("<pre>\n<span class=\"f15 b1\">Hi</span>\n<span class=\"f15 b1\">there</span>\n</pre>"),
            std::string::npos)
      << html.out;
  // Standard input is a pipe: the PNG keeps it in $TMPDIR for its second read, and nothing of
  // that is left.
  const auto png =
      RunPiped(ShellLaunch(dir, R"(mkdir spool && TMPDIR=spool "$TAVIX" --png --font font.psf - | cat)"), doc);
  EXPECT_EQ(ExitCode(png.status), 0) << png.err;
  ASSERT_GE(png.out.size(), 24u);
  EXPECT_EQ(png.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.out.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(png.out, 16), 640u);
  EXPECT_EQ(BigEndian(png.out, 20), 2u * 16);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "/spool"));
}

TEST(Pictures, APngIsNeverWrittenOntoATerminal) {
  TempDir dir;
  dir.Write("font.psf", BlankFont());
  dir.Write("doc", "text\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--png", "--font", "font.psf", "doc"},
                                               {"--png", "--font", "font.psf", "doc", "-o", "-"}}) {
    PtyTerminal t(TavixLaunch(dir, args));
    const std::optional<int> status = t.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(ExitCode(*status), 2);
    EXPECT_NE(t.Output().find("tavix: a PNG picture is no text for a terminal: give -o OUT or -d DIR"),
              std::string::npos)
        << t.Output();
    EXPECT_EQ(t.Output().find("PNG\r\n"), std::string::npos);
  }
  PtyTerminal t(TavixLaunch(dir, {"--png", "--font", "font.psf", "doc", "-o", "doc.png"}));
  const std::optional<int> status = t.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0) << t.Output();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/doc.png"));
}

TEST(Pictures, AGifIsNeverWrittenOntoATerminal) {
  TempDir dir;
  dir.Write("font.psf", BlankFont());
  dir.Write("doc", "text\r\n");
  PtyTerminal t(TavixLaunch(dir, {"--gif", "--font", "font.psf", "--baud", "2400", "doc"}));
  const std::optional<int> status = t.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 2);
  EXPECT_NE(t.Output().find("tavix: a GIF picture is no text for a terminal: give -o OUT or -d DIR"), std::string::npos)
      << t.Output();
  const auto piped = RunPiped(ShellLaunch(dir, R"("$TAVIX" --gif --font font.psf doc | cat)"));
  EXPECT_EQ(ExitCode(piped.status), 0) << piped.err;
  EXPECT_EQ(piped.out.substr(0, 6), "GIF89a");
}

}  // namespace
}  // namespace e2e
