#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "batch/batch_test_support.h"
#include "console/console.h"
#include "document/document.h"
#include "dos/faulty_dos.h"
#include "export/export_writer.h"
#include "export/xtoansi.h"
#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/corpus.h"
#include "support/special_files.h"

namespace tavix {
namespace {

using Args = std::vector<std::string>;
using testing::Slurp;
using testing::TempDir;

// XTOANSI sees the whole line and serves as the reference for LineConverter, which gets the same
// line in pieces. The fixed seed makes a failure repeatable.
TEST(BatchStreaming, LinesInRandomPiecesConvertAsWholeLines) {
  std::mt19937 random(7);
  // The repeated @ and X make codes frequent, along with codes that are cut short or nearly right.
  const std::string alphabet = "@@@XXx0123456789ABCDEFaf Z\x1b";
  for (int mode : {kExportAnsi, kExportAscii}) {
    for (int round = 0; round < 3000; ++round) {
      std::string line(random() % 40, ' ');
      for (char& c : line) c = alphabet[random() % alphabet.size()];
      std::string whole = line;
      XTOANSI(whole, mode);
      LineConverter converter(mode);
      std::string pieces;
      for (std::size_t at = 0; at < line.size();) {
        // Pieces are 0 to 4 bytes long, so a four-byte code can be split at any point, and empty
        // pieces occur too.
        const std::size_t n = std::min<std::size_t>(random() % 5, line.size() - at);
        converter.Feed(pieces, std::string_view(line).substr(at, n));
        at += n;
      }
      // The converter may still hold the start of a code, and only the end of the line decides
      // what becomes of it.
      converter.EndLine(pieces);
      ASSERT_EQ(pieces, whole) << "line: " << line;
    }
  }
}

// Every corpus file (read-only, large, LF-ended and SAUCE-bearing among them) comes out of the
// batch modes exactly as EXPORT writes it from the loaded document.
TEST(BatchConvert, CorpusFilesMatchWhatExportWrites) {
  if (!testing::HaveCorpus()) GTEST_SKIP() << "no shared corpus at " << TAVIX_CORPUS_DIR;
  testing::TempDir dir;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TAVIX_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    // A copy keeps the corpus's mode: the viewer loads it read-only as it is.
    const std::string copy = "copy-" + entry.path().filename().string();
    std::filesystem::copy_file(entry.path(), copy);
    for (int mode : {kExportAnsi, kExportAscii}) {
      PosixDos dos = dir.Dos();
      ScriptedBackend backend;
      Machine machine(backend, dos);
      Console con(machine);
      Document doc;
      ASSERT_EQ(doc.Load(con.files, copy), 0) << copy;
      std::filesystem::remove("EXPECTED");
      ASSERT_EQ(EXPORT(con, "EXPECTED", doc, mode), 0);
      const auto run = testing::Run({mode == kExportAnsi ? "--ansi" : "--ascii", entry.path().string()});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, Slurp("EXPECTED")) << entry.path();
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

// Small documents come out of A's writer and of --ansi byte for byte alike: each code leaves
// the terminal in exactly its colours, blink and intensity, across lines too.
TEST(BatchConvert, SmallDocumentsGiveTheSameBytesFromExportAndAnsi) {
  TempDir dir;
  // In "@X1F" the 1 is the background, blue or 44, and the F is bright white, 1;37. A code after a
  // blinking one starts with an extra 0 to switch the blink off, even on the next line. "@XZZ" is
  // no code and stays as text, while "@X" at the end of a line counts as colours 0 and 0. Input
  // without a final line end still gets one.
  const std::pair<std::string, std::string> cases[] = {
      {"@X1FHello @X0Ethere @X8FBlink@X07End",
       "\x1b[1;37;44mHello \x1b[1;33;40mthere \x1b[5;1;37;40mBlink\x1b[0;0;37;40mEnd\r\n"},
      {"@X87a", "\x1b[0;5;37;40ma\r\n"},
      {"@X8Fa\r\n@X1Fb\r\n", "\x1b[5;1;37;40ma\r\n\x1b[0;1;37;44mb\r\n"},
      {"@X8Fa@XZZb@X07c", "\x1b[5;1;37;40ma@XZZb\x1b[0;0;37;40mc\r\n"},
      {"@X1F@X2E\r\n@X87@POFF@\r\n\r\nx@X",
       "\x1b[1;37;44m\x1b[1;33;42m\r\n\x1b[0;5;37;40m@POFF@\r\n\r\nx\x1b[0;0;30;40m\r\n"},
  };
  // Both programs are held to the written bytes, so a mistake they shared would show too.
  for (const auto& [bytes, ansi] : cases) {
    dir.Write("doc", bytes);
    EXPECT_EQ(testing::Run({"--ansi", "doc"}).out, ansi) << ::testing::PrintToString(bytes);
    PosixDos dos = dir.Dos();
    ScriptedBackend backend;
    Machine machine(backend, dos);
    Console con(machine);
    Document doc;
    ASSERT_EQ(doc.Load(con.files, "doc"), 0);
    std::filesystem::remove("EXPORTED");
    ASSERT_EQ(EXPORT(con, "EXPORTED", doc, kExportAnsi), 0);
    EXPECT_EQ(Slurp("EXPORTED"), ansi) << ::testing::PrintToString(bytes);
  }
}

// Codes cut short by the end of their line, after a blink and in a held-back tail.
TEST(BatchConvert, CodesOpenAtTheEndOfALine) {
  TempDir dir;
  // A missing digit counts as 0: "@X1" gives background 1 and foreground 0, hence 30;44. The third
  // input holds a zero byte and so needs its length spelled out; its last two bytes do not reach
  // the output and the "@X" before them counts as ending the line. A lone "@" is kept as text.
  const std::pair<std::string, std::string> cases[] = {
      {"@X8Fa@X\r\n", "\x1b[5;1;37;40ma\x1b[0;0;30;40m\r\n"},
      {"@X8Fa@X1", "\x1b[5;1;37;40ma\x1b[0;0;30;44m\r\n"},
      {std::string("a@X\x1a\0", 5), "a\x1b[0;30;40m\r\n"},
      {"a@\r\n", "a@\r\n"},
  };
  for (const auto& [bytes, ansi] : cases) {
    dir.Write("doc", bytes);
    EXPECT_EQ(testing::Run({"--ansi", "doc"}).out, ansi) << ::testing::PrintToString(bytes);
  }
}

TEST(BatchConvert, WritesOutputsNamedAfterInputsAndNeverReplacesWithoutForce) {
  TempDir dir;
  dir.Write("in/Welcome Screen.pcb", "@X1FHi\r\nthere");
  dir.Write("in/news", "@X07n");
  dir.MakeDir("out");
  auto run = testing::Run({"--ansi", "in/Welcome Screen.pcb", "in/news", "-d", "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "tavix: 2 written, 0 failed, 0 skipped\n");
  EXPECT_EQ(Slurp("out/Welcome Screen.ANS"), "\x1b[1;37;44mHi\r\nthere\r\n");
  EXPECT_EQ(Slurp("out/news.ANS"), "\x1b[0;37;40mn\r\n");

  dir.Write("out/news.ASC", "old");
  run = testing::Run({"--ascii", "in/news", "in/missing", "-d", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tavix: out/news.ASC: File exists\ntavix: in/missing: No such file or directory\n"
            "tavix: 0 written, 2 failed, 0 skipped\n");
  EXPECT_EQ(Slurp("out/news.ASC"), "old");

  run = testing::Run({"--ascii", "in/news", "-o", "out/news.ASC", "--force"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Slurp("out/news.ASC"), "n\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"), {}), 3);  // no temporary left
}

// A PCBoard file's macros in every conversion: kept as they stand (macros still, in PCBoard's
// output), written as the view shows them (the values given, @CLS@ a clear screen in ANSI) or
// removed; as in the view, only the first of each in a line counts. A file with raw ANSI
// sequences, drawn whole, and standard input, read again, keep theirs too.
TEST(BatchConvert, MacrosAreKeptShownOrRemoved) {
  TempDir dir;
  dir.Write("a.pcb", "@X1FHello @SYSDATE@ and @CLS@there\r\n@POFF@Call @DATAPHONE@ @DATAPHONE@\r\n");
  dir.Write("g.pcb", "\x1b[1;31mRed @SYSDATE@ @@X0CSYS@X0CDATE@\x1b[0m\r\n");
  struct Case {
    Args args;
    std::string out;
  };
  const Case cases[] = {
      {{"--ascii", "a.pcb"}, "Hello @SYSDATE@ and @CLS@there\r\n@POFF@Call @DATAPHONE@ @DATAPHONE@\r\n"},
      {{"--ascii", "--macros=expand", "a.pcb"}, "Hello 03-09-24 and there\r\nCall 999 555-1212 @DATAPHONE@\r\n"},
      {{"--ascii", "--macros=strip", "a.pcb"}, "Hello  and there\r\nCall  @DATAPHONE@\r\n"},
      {{"--ansi", "--macros=keep", "a.pcb"},
       "\x1b[1;37;44mHello @SYSDATE@ and @CLS@there\r\n@POFF@Call @DATAPHONE@ @DATAPHONE@\r\n"},
      {{"--ansi", "--macros=expand", "--macro", "dataphone=555", "--macro", "SYSDATE=today", "a.pcb"},
       "\x1b[1;37;44mHello today and \x1b[2J\x1b[Hthere\r\nCall 555 @DATAPHONE@\r\n"},
      {{"--to", "avatar", "a.pcb"},
       "\x16\x01\x1fHello @SYSDATE@ and @CLS@there\r\n@POFF@Call @DATAPHONE@ @DATAPHONE@\r\n"},
      {{"--to", "avatar", "--macros=expand", "a.pcb"},
       "\x16\x01\x1fHello 03-09-24 and there\r\nCall 999 555-1212 @DATAPHONE@\r\n"},
      {{"--to", "pcboard", "a.pcb"}, "@X1FHello @SYSDATE@ and @CLS@there\r\n@POFF@Call @DATAPHONE@ @DATAPHONE@\r\n"},
      {{"--to", "pcboard", "--macros=expand", "a.pcb"},
       "@X1FHello 03-09-24 and there\r\nCall 999 555-1212 @@X1FDATAPHONE@\r\n"},
      {{"--to", "pcboard", "--macros=strip", "a.pcb"}, "@X1FHello  and there\r\nCall  @@X1FDATAPHONE@\r\n"},
      {{"--to", "pcboard", "g.pcb"}, "@X0CRed @SYSDATE@ @@X0CSYSDATE@\r\n"},
      {{"--to", "pcboard", "--macros=expand", "g.pcb"}, "@X0CRed 03-09-24 @@X0CSYSDATE@\r\n"},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    args.push_back("--no-sauce");
    const auto run = testing::Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(testing::RunFed({"--to", "pcboard", "--no-sauce", "-"}, Slurp("g.pcb")).out,
            "@X0CRed @SYSDATE@ @@X0CSYSDATE@\r\n");
}

// Each message names what is wrong: the output that is in the way, the folder, the input.
TEST(BatchConvert, BadDestinationsFailCleanly) {
  TempDir dir;
  dir.Write("doc", "x");
  std::filesystem::create_symlink("nowhere", "dangling");
  testing::MakeFifo("fifo");
  testing::MakeSocket("socket");
  std::filesystem::create_symlink("socket", "device");  // what a device is to the program
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"--ascii", "doc", "-o", "dangling"}, "tavix: dangling: File exists\n"},
      {{"--ascii", "doc", "-o", "dangling", "--force"}, "tavix: dangling: Permission denied\n"},
      {{"--ascii", "doc", "-o", "device"}, "tavix: device: File exists\n"},
      {{"--ascii", "doc", "-o", "device", "--force"}, "tavix: device: Permission denied\n"},
      // A FIFO is written into as it stands; without a reader it fails at once.
      {{"--ascii", "doc", "-o", "fifo"}, "tavix: fifo: No such device or address\n"},
      {{"--ascii", "doc", "-o", "fifo", "--force"}, "tavix: fifo: No such device or address\n"},
      {{"--ascii", "doc", "-o", "no/such/out"}, "tavix: no/such/out: No such file or directory\n"},
      {{"--ascii", "doc", "-d", "no/such/dir"}, "tavix: no/such/dir: No such file or directory\n"},
      {{"--ascii", "doc", "-d", "doc"}, "tavix: doc: Not a directory\n"},
      {{"--ascii", "socket", "-o", "out"}, "tavix: socket: Not a regular file\n"},
      {{"--ascii", ".", "-o", "out"}, "tavix: .: Is a directory\n"},
  };
  for (const Case& c : cases) {
    const auto run = testing::Run(c.args);
    EXPECT_EQ(run.status, 1) << c.args[3];
    EXPECT_EQ(run.err, c.err) << c.args[3];
  }
  EXPECT_TRUE(std::filesystem::is_symlink("dangling"));
  EXPECT_TRUE(std::filesystem::is_symlink("device"));
  EXPECT_TRUE(std::filesystem::is_socket("socket"));
  EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
  EXPECT_FALSE(std::filesystem::exists("out"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 5);
}

// Nothing can be written into a folder that is not there: one line says so, not one per input.
TEST(BatchConvert, AMissingFolderIsNamedOnce) {
  TempDir dir;
  dir.Write("a", "x");
  dir.Write("b", "y");
  for (const char* mode : {"--ansi", "--ascii"}) {
    const auto run = testing::Run({mode, "a", "b", "gone", "-d", "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavix: out: No such file or directory\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(BatchConvert, AWriteFailingMidwayLeavesNoFileAndKeepsTheOldOne) {
  TempDir dir;
  dir.Write("doc", std::string(300'000, 'x'));
  dir.Write("kept", "old");
  for (const char* dest : {"new", "kept"}) {
    PosixDos posix = dir.Dos(PosixDos::Paths::kLinux);
    FaultyDos dos(posix);
    dos.FailNth(DosOp::Write, 2, doserr::kFailOnInt24, criterr::kWriteFault);
    const auto run = testing::RunWith(dos, {"--ascii", "doc", "-o", dest, "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("tavix: ") + dest + ": Input/output error\n");
  }
  EXPECT_FALSE(std::filesystem::exists("new"));
  EXPECT_EQ(Slurp("kept"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

TEST(BatchConvert, OneHugeLineIsConvertedInConstantMemory) {
  TempDir dir;
  // 50 MB in one line, with codes across every block boundary.
  {
    std::ofstream out("big", std::ios::binary);
    // A block is 131,074 bytes, two more than 128 KiB, so the codes shift by two bytes against
    // power-of-two buffers with each repetition.
    const std::string block = std::string(65'534, 'y') + "@X1F" + std::string(65'534, 'z') + "@X";
    for (int i = 0; i < 380; ++i) out << block;
  }
  // Writing to a file keeps the converted 50 MB out of run.out, which would add to the memory
  // measured below.
  const auto run = testing::Run({"--ascii", "big", "-o", "big.asc"});
  EXPECT_EQ(run.status, 0);
  // Inside the line, "@X" is followed by "y" and stays as text, so a block keeps its two runs plus
  // 2 bytes. The last block loses its "@X" but gains the CR LF, which makes the same sum.
  EXPECT_EQ(std::filesystem::file_size("big.asc"), 380u * (65'534 * 2 + 2));  // the last "@X" ends the line: a code
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 200 * 1024);  // KiB: far below the line's size, whatever ran before
}

}  // namespace
}  // namespace tavix
