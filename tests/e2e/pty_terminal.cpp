/*
 * Runs programs under test and shows the test what they did, either inside a pseudo-terminal with
 * libvterm as the screen, or with plain pipes. For a terminal, the constructor forks the program
 * onto the pty; Pump then moves bytes from the master into the emulator, whose callbacks update
 * the flags, titles and unrecognised sequences that tests read. The program's output reaches the
 * screen only while a wait, Send or Resize pumps it. Waits share one give-up flag, so the first
 * failure shortens later ones. Child exit is learnt without reaping; the process is reaped in
 * EndRun, which keeps its process group id valid until the group is killed.
 */
#include "e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "support/processes.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from `v`, which must outlive the result and stay unchanged. The closing null
// is the end marker that execve requires.
std::vector<char*> CStrings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const Launch& launch, char* const* argv, char* const* envp, pid_t parent) {
  // Ends with the test, however the test ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after the prctl call. If it died before, this
  // process already has another parent and would run on unnoticed, so it leaves here.
  if (getppid() != parent) _exit(125);
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
  // As a login shell starts it: every signal at its default action, and no core files left.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // The calls for SIGKILL and SIGSTOP fail, since their actions cannot be changed; the results are
  // ignored for that reason.
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // A blocked-signal mask survives exec, so without this the program would inherit whatever the
  // test process had blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(argv[0], argv, envp);
  // Reached only when execve fails. The codes tell the early exits apart: 125 for a lost parent,
  // 126 for a failed chdir, 127 for a failed exec.
  _exit(127);
}

int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  static_cast<PtyTerminal*>(user)->OnTermProp(prop, val);
  return 1;
}

int ScreenOsc(const char* command, size_t len, void* user) {
  static_cast<PtyTerminal*>(user)->OnUnrecognised("OSC " + std::string(command, len));
  return 1;
}

int ScreenDcs(const char* command, size_t len, void* user) {
  static_cast<PtyTerminal*>(user)->OnUnrecognised("DCS " + std::string(command, len));
  return 1;
}

// Rebuilds the sequence as readable text: leader "?", arguments 1 and 2 and command 'h' become
// "CSI ?1;2h". CSI_ARG strips the flag bit that libvterm keeps in each argument.
int ScreenCsi(const char* leader, const long args[], int argcount, const char* intermed, char command, void* user) {
  std::string text = "CSI ";
  if (leader) text += leader;
  for (int i = 0; i < argcount; ++i) text += (i ? ";" : "") + std::to_string(CSI_ARG(args[i]));
  if (intermed) text += intermed;
  text += command;
  static_cast<PtyTerminal*>(user)->OnUnrecognised(text);
  return 1;
}

// The emulator's answers to queries go back to the program as a real terminal's would.
void WriteBack(const char* bytes, size_t len, void* user) {
  // `user` points at the descriptor rather than holding it, because the callback is registered
  // before forkpty has filled in master_.
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t n = write(fd, bytes, len);
    // Any failure, a full pty included, drops the rest of the bytes; a callback inside the
    // emulator must not block.
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

int PaletteIndex(const VTermColor& c, bool foreground) {
  // Tested first because a default colour in libvterm also carries an indexed or RGB type, and
  // would otherwise be reported as that colour.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  // A direct colour has no index; make it stand out in a failure message.
  return 1000 + ((c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue);
}

// Has static storage because libvterm keeps the pointer to the callbacks, not a copy, for as long
// as the screen lives.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks cb{};
  cb.settermprop = SetTermProp;
  return cb;
}();

const VTermParserCallbacks kFallbacks = [] {
  VTermParserCallbacks cb{};
  cb.csi = ScreenCsi;
  cb.osc = ScreenOsc;
  cb.dcs = ScreenDcs;
  return cb;
}();

std::string Seconds(std::chrono::milliseconds d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(d.count()) / 1000);
  return text;
}

// A wait status in words.
std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    // sigabbrev_np gives null for signals without a name, such as real-time ones; the number is
    // shown then.
    const char* name = sigabbrev_np(WTERMSIG(status));
    return std::string("killed by SIG") + (name != nullptr ? name : std::to_string(WTERMSIG(status)).c_str());
  }
  return "status " + std::to_string(status);
}

// waitid's report as the wait status waitpid would have given.
int WaitStatus(const siginfo_t& info) {
  // Packs the fields as the W* macros expect them: exit code 3 becomes 3 << 8 = 768, a kill by
  // signal 9 stays 9, and signal 11 with a core dump becomes 11 | 0x80 = 139.
  switch (info.si_code) {
    case CLD_EXITED: return (info.si_status & 0xFF) << 8;
    case CLD_KILLED: return info.si_status;
    case CLD_DUMPED: return info.si_status | 0x80;
    default: return 0;
  }
}

// Kills what a run left in its process group and outside it (marked with `mark`), and reaps the
// run itself: its wait status, as it ended or as killed now. A leader not yet reaped keeps its
// group's id from being given to anyone else, so the group killed is the run's.
int EndRun(pid_t pid, const std::string& mark) {
  kill(-pid, SIGKILL);
  // A child that has not yet reached its setsid has no group of its own, so the group kill may
  // miss it; this one reaches it directly.
  kill(pid, SIGKILL);
  int st = 0;
  // For a program that had already ended, the kills change nothing and this returns its own
  // status.
  waitpid(pid, &st, 0);
  tavix::testing::EndMarkedProcesses(mark);
  return st;
}

// Process id and object address together keep marks apart between test processes running at once
// and between objects alive in the same one.
std::string Mark(const char* name, const void* self) {
  char text[96];
  std::snprintf(text, sizeof text, "%s=%d-%p", name, static_cast<int>(getpid()), self);
  return text;
}

}  // namespace

// Picks the length by code point and puts six bits in each continuation byte. U+00E9 takes the
// two-byte branch: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Sets up the emulator before the fork, so it is ready for the program's first byte. A failed fork
// throws.
PtyTerminal::PtyTerminal(const Launch& launch) : rows_(launch.rows), cols_(launch.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, WriteBack, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  mark_ = Mark("TAVIX_E2E_TERMINAL", this);
  std::vector<std::string> env = launch.env;
  env.push_back(mark_);
  // Built before the fork because allocating in the child is not async-signal-safe. The pointers
  // refer to `launch.argv` and `env`, so `env` must not change after this.
  auto argv = CStrings(launch.argv);
  auto envp = CStrings(env);
  // Passed to forkpty so that the program finds the right size from its first query, without a
  // resize.
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  const pid_t parent = getpid();
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) ExecChild(launch, argv.data(), envp.data(), parent);
  // Pump reads until EAGAIN and Send pumps on EAGAIN; with a blocking master both could hang the
  // test.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The child is a session leader, so its group is the session's processes; what left the session
// (a tmux or screen server) still carries the mark.
PtyTerminal::~PtyTerminal() {
  if (pid_ > 0) (void)EndRun(pid_, mark_);
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// Runs inside vterm_input_write, in the middle of a Pump. The ever_ flags stay set once raised, so
// a test can still see a mode that was switched on and off within one read.
void PtyTerminal::OnTermProp(int prop, const void* value) {
  const auto* val = static_cast<const VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN:
      altscreen_ = val->boolean;
      ever_altscreen_ = ever_altscreen_ || altscreen_;
      break;
    case VTERM_PROP_CURSORVISIBLE: cursor_visible_ = val->boolean; break;
    case VTERM_PROP_MOUSE:
      mouse_ = val->number;
      ever_mouse_ = ever_mouse_ || mouse_ != 0;
      if (mouse_ == 0 && !on_mouse_off_.empty()) {
        // Written as the terminal would, before it reads on; Send would feed the emulator again.
        WriteBack(on_mouse_off_.data(), on_mouse_off_.size(), &master_);
        // Cleared so that the bytes go out once, not at every later switch-off.
        on_mouse_off_.clear();
      }
      break;
    case VTERM_PROP_TITLE:
    case VTERM_PROP_ICONNAME: titles_.emplace_back(val->string ? val->string : ""); break;
    default: break;
  }
}

void PtyTerminal::OnUnrecognised(std::string text) { unrecognised_.push_back(std::move(text)); }

// Pumps while the pty is full: a program blocked on writing its own output would otherwise never
// get back to reading input. The five seconds cover the whole call and do not restart when some
// bytes get through.
void PtyTerminal::Send(std::string_view bytes, CallSite where) {
  const auto end = Clock::now() + 5s;
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (gave_up_) return;
      if (Clock::now() >= end) {
        GiveUp(where, "the program to read " + std::to_string(bytes.size()) + " more bytes of input", 5s);
        return;
      }
      Pump(1ms);
      continue;
    }
    if (n <= 0) throw std::runtime_error(std::string("write to pty: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyTerminal::Resize(int rows, int cols) {
  Pump(0ms);  // what was sent for the old size is drawn at the old size
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the program is told, so the redraw that answers the signal
  // lands on a screen of the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0)
    throw std::runtime_error(std::string("TIOCSWINSZ: ") + std::strerror(errno));
}

void PtyTerminal::Click(int col, int row) {
  // One write, as a terminal sends a quick click: the release cannot lag behind the press by
  // the time a busy machine takes to run this process again (a program that ends on the press
  // would have given the terminal back by then, and the release would be echoed).
  const std::string pos = std::to_string(col) + ";" + std::to_string(row);
  // Click(5, 3) sends ESC[<0;5;3M and ESC[<0;5;3m: button 0 at column 5, row 3, with the final M
  // for press and m for release.
  Send("\x1b[<0;" + pos + "M\x1b[<0;" + pos + "m");
}

// Waits up to `wait` for the first byte only, then takes all that is there. Returns whether bytes
// came; false may mean a timeout, an interrupted poll or the end of output, which eof_ tells
// apart.
bool PtyTerminal::Pump(std::chrono::milliseconds wait) {
  if (eof_) {
    Reap();
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  int r = poll(&p, 1, static_cast<int>(wait.count()));
  if (r <= 0) return false;
  bool got = false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      total_bytes_ += static_cast<size_t>(n);
      output_.append(buf, static_cast<size_t>(n));
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    eof_ = true;  // EIO: no process holds the slave open any more
    break;
  }
  vterm_screen_flush_damage(screen_);
  return got;
}

// Learns the child's status without reaping it, which the destructor does.
void PtyTerminal::Reap() {
  if (status_ || pid_ <= 0) return;
  siginfo_t info{};
  // WNOWAIT leaves the child as a zombie, so its id stays reserved for EndRun. With WNOHANG,
  // waitid also returns 0 when nothing has ended, which is why `info` starts zeroed and si_pid is
  // compared.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
    status_ = WaitStatus(info);
}

std::string PtyTerminal::Describe() const {
  std::string out = status_ ? "the program has ended (" + StatusText(*status_) + ")" : "the program is running";
  out += ", " + std::to_string(total_bytes_) + " bytes of output" + (altscreen_ ? ", on the alternate screen" : "") +
         "; the screen:\n";
  // First row of the blank run being collected, 0 for none. With text on rows 1 and 5 only, row 2
  // opens the run and row 5 closes it as "rows 2-4 blank".
  int blankFrom = 0;
  auto blanks = [&](int to) {
    if (blankFrom == 0) return;
    out += blankFrom == to ? "  row " + std::to_string(to) + " blank\n"
                           : "  rows " + std::to_string(blankFrom) + "-" + std::to_string(to) + " blank\n";
    blankFrom = 0;
  };
  for (int r = 1; r <= rows_; ++r) {
    std::string line = RowUtf8(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) {
      if (blankFrom == 0) blankFrom = r;
      continue;
    }
    blanks(r - 1);
    char number[16];
    std::snprintf(number, sizeof number, "%4d |", r);
    out += number + line + "\n";
  }
  // Closes a run that reaches the bottom of the screen.
  blanks(rows_);
  return out;
}

// The failure is non-fatal, so the test goes on after it; gave_up_ is what keeps its later waits
// from each running to their full bound.
void PtyTerminal::GiveUp(const CallSite& where, std::string_view what, std::chrono::milliseconds bound) {
  const std::string awaited = what.empty() ? std::string("the condition") : std::string(what);
  ADD_FAILURE_AT(where.file, where.line) << "waited "
                                         << (status_ ? "for " + awaited + ", but the program ended first"
                                                     : Seconds(bound) + " for " + awaited + " in vain")
                                         << " (later waits on this terminal give up at once); " << Describe();
  gave_up_ = true;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& done, std::string_view what, std::chrono::milliseconds timeout,
                          CallSite where) {
  // After an earlier failure the condition gets one look at what has already arrived, and no
  // second failure is reported.
  if (gave_up_) {
    Pump(0ms);
    return done();
  }
  const auto end = Clock::now() + timeout;
  for (;;) {
    // Checked ahead of the deadline, so a condition met by the last Pump still counts, and a zero
    // timeout still tests it once.
    if (done()) return true;
    if (Clock::now() >= end) break;
    if (eof_) {
      Reap();
      // Asked again because Reap may just have set the status, and the condition may be about the
      // exit itself.
      if (done()) return true;
      if (status_) break;
      // The output can end shortly before the process does. Pump returns at once after the end of
      // output, so without a pause this loop would spin.
      usleep(1000);
      continue;
    }
    Pump(10ms);
  }
  GiveUp(where, what, timeout);
  return false;
}

bool PtyTerminal::WaitForText(int row, std::u32string_view text, std::chrono::milliseconds timeout, CallSite where) {
  return WaitFor([&] { return Row(row).find(text) != std::u32string::npos; },
                 "row " + std::to_string(row) + " to show \"" + ToUtf8(text) + "\"", timeout, where);
}

// The quiet time runs from the call or from the last output, whichever is later. The end of the
// output also counts as quiet and returns without a failure.
void PtyTerminal::WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, CallSite where) {
  const auto end = Clock::now() + timeout;
  auto last = Clock::now();
  while (!eof_ && !gave_up_) {
    if (Clock::now() >= end) {
      GiveUp(where, "the output to pause for " + std::to_string(quiet.count()) + " ms", timeout);
      return;
    }
    if (Pump(5ms))
      last = Clock::now();
    else if (Clock::now() - last >= quiet)
      return;
  }
}

std::optional<int> PtyTerminal::WaitExit(std::chrono::milliseconds timeout, CallSite where) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    Reap();
    if (status_) {
      // Whatever the child wrote before it went is still in the pty.
      while (!eof_ && Pump(20ms)) {}
      // Draining stops at 20 ms of silence as well as at the end of output, since a process left
      // behind may hold the slave open.
      return status_;
    }
    if (gave_up_ || Clock::now() >= end) break;
    Pump(10ms);
    if (eof_) usleep(1000);
  }
  if (!gave_up_) GiveUp(where, "the program to end", timeout);
  return std::nullopt;
}

Cell PtyTerminal::At(int row, int col) const {
  VTermScreenCell c{};
  // libvterm counts from 0, so row 1, column 1 here is its position {0, 0}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  Cell out;
  // A cell never written holds 0 and is shown as a space. Only the cell's first code point is
  // taken; combining marks after it are left out.
  out.ch = c.chars[0] ? c.chars[0] : U' ';
  out.fg = PaletteIndex(c.fg, true);
  out.bg = PaletteIndex(c.bg, false);
  out.blink = c.attrs.blink;
  return out;
}

// Gives one code point per column, so an index found in the result plus 1 is the column.
std::u32string PtyTerminal::Row(int row) const {
  std::u32string out;
  for (int col = 1; col <= cols_; ++col) out += At(row, col).ch;
  return out;
}

std::string PtyTerminal::RowUtf8(int row) const { return ToUtf8(Row(row)); }

bool PtyTerminal::ScreenHas(std::u32string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (Row(r).find(text) != std::u32string::npos) return true;
  return false;
}

// Asks the emulator's state rather than a cell, since the pen can change without anything being
// drawn. It compares both colours, blink and reverse, not bold or underline.
bool PtyTerminal::PenIsDefault() const {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue fg{}, bg{}, blink{}, reverse{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) && !blink.boolean &&
         !reverse.boolean;
}

LineModes PtyTerminal::Modes() const {
  termios t{};
  // On Linux, tcgetattr on the master reports the settings of the slave side, which are the ones
  // the program changes.
  if (tcgetattr(master_, &t) != 0) throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
  return LineModes{(t.c_lflag & ICANON) != 0, (t.c_lflag & ECHO) != 0, (t.c_lflag & ISIG) != 0};
}

PipedResult RunPiped(const Launch& launch, std::string_view input, std::chrono::milliseconds timeout, CallSite where) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the program from inheriting the spare pipe ends; holding the write end of
  // its own stdin, it would never see end of input. The copies made by dup2 do not carry the flag.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  PipedResult result;
  const std::string mark = Mark("TAVIX_E2E_PIPED", &result);
  std::vector<std::string> env = launch.env;
  env.push_back(mark);
  auto argv = CStrings(launch.argv);
  auto envp = CStrings(env);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // It also makes the child the leader of a group with its own id, which the group kill in
    // EndRun relies on.
    setsid();  // no controlling terminal to fall back on
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    ExecChild(launch, argv.data(), envp.data(), parent);
  }
  // While the test held these write ends open, the reads below would never report the end of the
  // program's output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A program that exits without reading its input then makes write fail with EPIPE instead of
  // killing the test. The setting stays in force for the whole test process.
  signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  if (input.empty()) close(in[1]);
  // The input is written as the program reads it, so that one that never reads cannot block the
  // test, and the output read as it comes, so that a full pipe cannot block the program.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {input.empty() ? -1 : in[1], POLLOUT, 0}};
  const auto end = Clock::now() + timeout;
  bool ended = false;
  while (Clock::now() < end) {
    // The exit is looked for only after both outputs have closed, so no output is lost. A
    // descendant that keeps one of them open therefore keeps the run from counting as ended.
    if (fds[0].fd < 0 && fds[1].fd < 0) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
        ended = true;
        break;
      }
      usleep(1000);
      continue;
    }
    // The 100 ms limit brings the loop back to its deadline check when nothing happens. poll skips
    // entries whose descriptor is negative, which is how finished pipes are retired.
    if (poll(fds, 3, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A pipe closed with nothing left in it may report POLLHUP alone; it must still be read, as
      // the 0 from read is what retires it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(in[1], input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<size_t>(n));
      // Closing once all is written gives the program its end of input. An error such as EPIPE
      // also ends the feeding, while EAGAIN and EINTR leave the rest for the next round.
      if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(in[1]);
        fds[2].fd = -1;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (!ended)
    ADD_FAILURE_AT(where.file, where.line)
        << "waited " << Seconds(timeout) << " for " << launch.argv.back() << " to end in vain; its output so far: \""
        << result.out.substr(0, 2000) << "\", its errors: \"" << result.err.substr(0, 2000) << "\"";
  // Run in both cases: a finished program is reaped with its own status, and one that timed out is
  // killed first.
  result.status = EndRun(pid, mark);
  return result;
}

}  // namespace e2e
