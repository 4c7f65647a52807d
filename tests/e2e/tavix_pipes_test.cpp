// The batch modes in a shell's pipelines: "-" reads standard input, "-o -" writes standard
// output, and a reader that goes away ends the run as it ends cat. The view where a standard
// stream is no terminal: what --cat writes for standard output, standard input viewed.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/tavix_session.h"

namespace e2e {
namespace {

TEST(Pipes, DashReadsStandardInputAndDashOWritesStandardOutput) {
  TempDir dir;
  const std::string doc = "@X1FHi\r\n@X4Ethere\r\n\x1a";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--ansi", "-"}, "\x1b[1;37;44mHi\r\n\x1b[1;33;41mthere\r\n\r\n"},
      {{"--ascii", "-o", "-", "-"}, "Hi\r\nthere\r\n\r\n"},
      {{"--cat", "-", "-o", "-"}, "\x1b[0;97;44mHi\x1b[0m\n\x1b[0;93;41mthere\x1b[0m\n\n\x1b[0m"},
      {{"--info", "-"}, "-\t\t\t\t20\t\tYes\tYes\t\t\t\tCR LF\tpcboard\t2 @X codes\t\t\t\t\t\t\t\t\n"},
      // As cat, --cat alone reads standard input; auto colours no pipe, and /dev/stdout is "-".
      {{"--cat"}, "\x1b[0;97;44mHi\x1b[0m\n\x1b[0;93;41mthere\x1b[0m\n\n\x1b[0m"},
      {{"--cat", "--color=auto"}, "Hi\nthere\n\n"},
      {{"--ascii", "-", "-o", "/dev/stdout"}, "Hi\r\nthere\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunPiped(TavixLaunch(dir, c.args), doc);
    EXPECT_EQ(ExitCode(run.status), 0) << c.args[0] << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, "");
  }
  const auto fix = RunPiped(TavixLaunch(dir, {"--fix", "add-eof", "-"}), doc);
  EXPECT_EQ(ExitCode(fix.status), 2);
  EXPECT_EQ(fix.err, "tavix: --fix mends files in place, not standard input (-) (try --help)\n");
}

// -o /dev/stdout writes wherever standard output goes, a plain file too; --color=auto colours
// a terminal.
TEST(Pipes, StandardOutputByNameAndColoursForATerminal) {
  TempDir dir;
  dir.Write("doc", "@X1FHi\r\n");
  const auto run = RunPiped(ShellLaunch(dir, R"("$TAVIX" --ascii doc -o /dev/stdout >out.txt)"));
  EXPECT_EQ(ExitCode(run.status), 0) << run.err;
  EXPECT_EQ(Slurp(dir.Path() + "/out.txt"), "Hi\r\n");
  PtyTerminal t(TavixLaunch(dir, {"--cat", "--color=auto", "doc"}));
  const std::optional<int> status = t.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_NE(t.Output().find("\x1b[0;97;44mHi"), std::string::npos) << t.Output();
}

// As with cat: a reader that has gone ends the run by SIGPIPE, silently; where the caller
// ignores that signal, one line names standard output.
TEST(Pipes, AReaderThatHasGone) {
  TempDir dir;
  dir.Write("big.pcb", std::string(1 << 20, 'x'));
  struct Case {
    const char* trap;
    const char* status;
    const char* err;
  };
  const Case cases[] = {{"", "141\n", ""}, {"trap '' PIPE; ", "1\n", "tavix: standard output: Broken pipe\n"}};
  for (const Case& c : cases) {
    const std::string script =
        std::string(c.trap) + R"(("$TAVIX" --ascii big.pcb 2>err; echo $? >status) | head -c 1 >first)";
    const auto run = RunPiped(ShellLaunch(dir, script));
    EXPECT_EQ(ExitCode(run.status), 0) << run.err;
    EXPECT_EQ(Slurp(dir.Path() + "/first"), "x");
    EXPECT_EQ(Slurp(dir.Path() + "/status"), c.status) << c.trap;
    EXPECT_EQ(Slurp(dir.Path() + "/err"), c.err) << c.trap;
  }
}

// --cat --baud writes at a modem's pace onto the terminal, and Ctrl-C ends it there and then.
TEST(Pipes, APacedCatEndsAtCtrlC) {
  TempDir dir;
  std::string doc;
  for (int i = 0; i < 100; ++i) doc += "@X1Fpaced line " + std::to_string(i) + "\r\n";
  dir.Write("doc", doc);
  PtyTerminal t(TavixLaunch(dir, {"--cat", "--baud", "300", "doc"}));
  ASSERT_TRUE(t.WaitFor([&] { return t.ScreenHas(U"paced line 0"); }, "the first line"));
  EXPECT_FALSE(t.ScreenHas(U"paced line 9"));  // 300 baud brings a line in about half a second
  t.Send("\x03");
  const std::optional<int> status = t.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), -SIGINT);
}

const char kColoured[] = "@X1FWhite on blue\r\n@X4Eyellow on red\r\nplain @X0Dmagenta\r\n";

// Standard output a pipe or a file: the view writes what --cat writes, with the view's
// options as --cat takes them, and leaves the terminal alone.
TEST(Pipes, TheViewWritesWhatCatWritesWhereStandardOutputIsNoTerminal) {
  TempDir dir;
  dir.Write("doc.pcb", kColoured);
  const struct {
    const char* view;
    const char* cat;
  } cases[] = {
      {R"("$TAVIX" doc.pcb | cat)", R"("$TAVIX" --cat doc.pcb)"},
      {R"("$TAVIX" doc.pcb >out; cat out)", R"("$TAVIX" --cat doc.pcb)"},
      {R"("$TAVIX" /M --blink=ice --from=ansi --no-mouse -- doc.pcb | cat)",
       R"("$TAVIX" --cat -m --blink=ice --from=ansi doc.pcb)"},
      {R"("$TAVIX" <doc.pcb | cat)", R"("$TAVIX" --cat - <doc.pcb)"},
  };
  for (const auto& c : cases) {
    PtyTerminal t(ShellLaunch(dir, std::string(c.view) + " >viewed 2>err; echo $? >status; " + c.cat + " >catted"));
    ASSERT_TRUE(t.WaitExit().has_value()) << c.view;
    EXPECT_FALSE(t.EverAltScreen()) << c.view;
    EXPECT_EQ(t.TotalBytes(), 0u) << c.view << ": " << t.Output();
    EXPECT_EQ(Slurp(dir.Path() + "/status"), "0\n") << c.view << ": " << Slurp(dir.Path() + "/err");
    const std::string catted = Slurp(dir.Path() + "/catted");
    EXPECT_NE(catted.find("yellow on red"), std::string::npos) << c.cat;
    EXPECT_EQ(Slurp(dir.Path() + "/viewed"), catted) << c.view;
  }
  // With no terminal at all, standard input is read.
  const auto piped = RunPiped(TavixLaunch(dir, {}), kColoured);
  const auto catted = RunPiped(TavixLaunch(dir, {"--cat", "-"}), kColoured);
  EXPECT_EQ(ExitCode(piped.status), 0) << piped.err;
  EXPECT_EQ(piped.out, catted.out);
  EXPECT_EQ(piped.err, "");
}

// Standard input no terminal, standard output one: standard input is viewed, named so on the
// title line, or the file named; the keys are read from the terminal.
TEST(Pipes, StandardInputIsViewed) {
  TempDir dir;
  dir.Write("sixty.pcb", NumberedDocument());
  const struct {
    const char* script;
    const char* title;
  } cases[] = {
      {R"(exec "$TAVIX" <sixty.pcb)", "(STDIN)"},
      {R"(cat sixty.pcb | "$TAVIX" -)", "(STDIN)"},
      {R"(exec "$TAVIX" sixty.pcb </dev/null)", "SIXTY.PCB"},
  };
  for (const auto& [script, title] : cases) {
    SCOPED_TRACE(script);
    auto t = StartViewing(ShellLaunch(dir, script), kNumberedLines);
    EXPECT_EQ(RowDiff(*t, 1, TitleRow(*t, 1, title)), "");
    EXPECT_EQ(NumberedViewDiff(*t, 1), "");
    t->Send("\x1b[B");
    EXPECT_TRUE(t->WaitFor([&] { return NumberedViewDiff(*t, 2).empty(); })) << NumberedViewDiff(*t, 2);
    t->Send("x");
    const std::optional<int> status = t->WaitExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(ExitCode(*status), 0);
    EXPECT_EQ(RestoreProblems(*t), "");
  }
}

// The user's file of macro values, where the XDG directories say, shows wherever the view's
// macros show, under --macro's; a bad line stops the run, naming the file and the line, but
// only where the file is read.
TEST(Pipes, TheUsersMacroValuesShow) {
  TempDir dir;
  dir.Write("doc.pcb", "@SYSDATE@ @SYSTIME@\r\n");
  const std::string home = dir.Path() + "/.config/tavix/macros";
  const std::string prepare =
      "mkdir -p .config/tavix cfg/tavix && "
      "printf '# mine\\nSYSDATE=Friday\\nsystime = 9:30\\n' >.config/tavix/macros && "
      "printf 'SYSDATE=Monday\\n' >cfg/tavix/macros && ";
  struct Case {
    const char* command;
    const char* out;
  };
  const Case cases[] = {
      {R"("$TAVIX" --ascii --macros=expand doc.pcb)", "Friday 9:30\r\n"},
      {R"("$TAVIX" --ascii --macros=expand --macro SYSTIME=noon doc.pcb)", "Friday noon\r\n"},
      {R"(XDG_CONFIG_HOME="$PWD/cfg" "$TAVIX" --ascii --macros=expand doc.pcb)", "Monday 12:00\r\n"},
      {R"("$TAVIX" --cat doc.pcb)", "\x1b[0;37;40mFriday 9:30\x1b[0m\n\x1b[0m"},
      {R"("$TAVIX" --ascii doc.pcb)", "@SYSDATE@ @SYSTIME@\r\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunPiped(ShellLaunch(dir, prepare + c.command));
    EXPECT_EQ(ExitCode(run.status), 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.command;
  }
  const std::string broken =
      "mkdir -p .config/tavix && printf 'SYSDATE=Friday\\nUSER=Joe\\n' >.config/tavix/macros && ";
  const std::string error =
      "tavix: " + home + ":2: unknown macro 'USER' (DATAPHONE, HOMEPHONE, SYSDATE, LASTDATEON, SYSTIME)\n";
  for (const char* command : {R"("$TAVIX" --cat doc.pcb)", R"("$TAVIX" doc.pcb)"}) {
    const auto run = RunPiped(ShellLaunch(dir, broken + command));
    EXPECT_EQ(ExitCode(run.status), 2) << command;
    EXPECT_EQ(run.err, error) << command;
  }
  EXPECT_EQ(ExitCode(RunPiped(ShellLaunch(dir, broken + R"("$TAVIX" --ascii doc.pcb)")).status), 0);
}

// A standard stream the caller closed is named, in the batch modes and for --help alike.
TEST(Pipes, ClosedStreamsAreNamed) {
  TempDir dir;
  dir.Write("doc.pcb", "text\r\n");
  struct Case {
    const char* command;
    const char* err;
  };
  const Case cases[] = {
      {R"("$TAVIX" --cat - <&-)", "tavix: standard input: Bad file descriptor\n"},
      {R"("$TAVIX" --ascii doc.pcb >&-)", "tavix: standard output: Bad file descriptor\n"},
      {R"("$TAVIX" --info doc.pcb -o - >&-)", "tavix: standard output: Bad file descriptor\n"},
      {R"("$TAVIX" --help >&-)", "tavix: standard output: Bad file descriptor\n"},
      {R"("$TAVIX" --version >&-)", "tavix: standard output: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunPiped(ShellLaunch(dir, std::string(c.command) + " 2>err; echo $? >status"));
    EXPECT_EQ(ExitCode(run.status), 0) << run.err;
    EXPECT_EQ(Slurp(dir.Path() + "/status"), "1\n") << c.command;
    EXPECT_EQ(Slurp(dir.Path() + "/err"), c.err) << c.command;
  }
}

}  // namespace
}  // namespace e2e
