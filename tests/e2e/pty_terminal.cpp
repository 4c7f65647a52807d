/*
 * Runs a program on a pseudo-terminal and keeps a libvterm screen in step with its output, so that
 * tests can ask what a user would see. Pump alone reads the master: it logs the raw bytes and
 * feeds the emulator, whose callbacks update the mode flags, titles and unrecognised sequences.
 * Nothing moves between calls; the waiting methods loop over Pump and Reap, and the accessors show
 * the state as of the last read. RunPiped stands apart, with three pipes and no emulator, but
 * starts its child through the same ExecChild.
 */
#include "e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from `v`, which must outlive them unchanged; the closing null is how execve
// finds the end. Callers build these before forking, since the child must not allocate.
std::vector<char*> CStrings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const Launch& launch, char* const* argv, char* const* envp) {
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
  // As a login shell starts it: every signal at its default action, and no core files left.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across execve, so without this the child would inherit the
  // SIGPIPE setting RunPiped makes. The calls for SIGKILL and SIGSTOP fail, which does no harm.
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  sigset_t none;
  // The signal mask survives execve too: a signal blocked in the test process would stay blocked
  // in the program.
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(argv[0], argv, envp);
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

int ScreenCsi(const char* leader, const long args[], int argcount, const char* intermed, char command, void* user) {
  std::string text = "CSI ";
  if (leader) text += leader;
  // CSI_ARG strips the flag libvterm keeps in an argument to mark sub-arguments, so both kinds are
  // joined by semicolons. Leader "?", arguments 1 and 2 and command "h" give "CSI ?1;2h".
  for (int i = 0; i < argcount; ++i) text += (i ? ";" : "") + std::to_string(CSI_ARG(args[i]));
  if (intermed) text += intermed;
  text += command;
  static_cast<PtyTerminal*>(user)->OnUnrecognised(text);
  return 1;
}

// The emulator's answers to queries go back to the program as a real terminal's would.
void WriteBack(const char* bytes, size_t len, void* user) {
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t n = write(fd, bytes, len);
    // A full pty ends the loop as well. This runs while the emulator is taking input, so pumping
    // here to make room would re-enter it.
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

int PaletteIndex(const VTermColor& c, bool foreground) {
  // Tested first because a default colour also carries an indexed or direct value, which would
  // otherwise be returned. Indices stop at 255, so direct colours from 1000 up cannot collide: red
  // 1, green 2, blue 3 gives 1000 + 66051 = 67051.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  // A direct colour has no index; make it stand out in a failure message.
  return 1000 + ((c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue);
}

// libvterm keeps a pointer to this table, not a copy, so it has to outlive every terminal; the
// same holds for kFallbacks.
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

}  // namespace

// Picks the length by range, then spreads the bits six at a time over the trailing bytes. U+25A0
// takes the three-byte branch: E2 from the top four bits, 96 from the middle six, A0 from the low
// six.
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

PtyTerminal::PtyTerminal(const Launch& launch) : rows_(launch.rows), cols_(launch.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  // Passes the address of master_, not its value: the descriptor does not exist until forkpty
  // fills it in below.
  vterm_output_set_callback(vt_, WriteBack, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset reports properties through the callbacks, so they are registered by now and the
  // members they write already hold their initial values.
  vterm_screen_reset(screen_, 1);

  auto argv = CStrings(launch.argv);
  auto envp = CStrings(launch.env);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The size is set before the child starts, so its first query already sees it. The slave becomes
  // the child's controlling terminal and its stdin, stdout and stderr.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) ExecChild(launch, argv.data(), envp.data());
  // Pump reads until EAGAIN and Send pumps on EAGAIN; on a blocking descriptor either could hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyTerminal::~PtyTerminal() {
  // Once status_ is set the pid has been reaped and may belong to another process, so it must not
  // be signalled. Otherwise the kill ensures that the blocking wait ends.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void PtyTerminal::OnTermProp(int prop, const void* value) {
  const auto* val = static_cast<const VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN:
      altscreen_ = val->boolean;
      // Latched, so a test can still tell after the exit that the alternate screen was used.
      ever_altscreen_ = ever_altscreen_ || altscreen_;
      break;
    case VTERM_PROP_CURSORVISIBLE: cursor_visible_ = val->boolean; break;
    case VTERM_PROP_MOUSE:
      mouse_ = val->number;
      ever_mouse_ = ever_mouse_ || mouse_ != 0;
      if (mouse_ == 0 && !on_mouse_off_.empty()) {
        // Written as the terminal would, before it reads on; Send would feed the emulator again.
        WriteBack(on_mouse_off_.data(), on_mouse_off_.size(), &master_);
        // One shot: switching the mouse off again later sends nothing.
        on_mouse_off_.clear();
      }
      break;
    case VTERM_PROP_TITLE:
    // OSC 0 sets both properties and so adds two entries; OSC 2 adds one.
    case VTERM_PROP_ICONNAME: titles_.emplace_back(val->string ? val->string : ""); break;
    default: break;
  }
}

void PtyTerminal::OnUnrecognised(std::string text) { unrecognised_.push_back(std::move(text)); }

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    // The pty's input queue is full, perhaps because the program is itself stuck writing output.
    // Draining that output lets it get back to reading.
    if (n < 0 && errno == EAGAIN) {
      Pump(1ms);
      continue;
    }
    if (n <= 0) throw std::runtime_error(std::string("write to pty: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyTerminal::Click(int col, int row) {
  // One write, as a terminal sends a quick click: the release cannot lag behind the press by
  // the time a busy machine takes to run this process again (a program that ends on the press
  // would have given the terminal back by then, and the release would be echoed).
  const std::string pos = std::to_string(col) + ";" + std::to_string(row);
  Send("\x1b[<0;" + pos + "M\x1b[<0;" + pos + "m");
}

// Waits up to `wait` for the first bytes, then drains what is there without waiting. True means
// that output arrived; false covers both silence and the end of output. After the end it returns
// at once, so looping callers sleep for themselves.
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

void PtyTerminal::Reap() {
  if (status_ || pid_ <= 0) return;
  int st = 0;
  // Zero means the child is still running. The status can be collected only once, hence the early
  // return above.
  if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // Checked before the deadline, so a condition met by the last pump still counts and a zero
    // timeout still gets one look.
    if (done()) return true;
    if (Clock::now() >= end) return false;
    // The screen can change no more, but `done` may be waiting for Exited, so the loop goes on
    // until the status is in and then asks one last time.
    if (eof_) {
      Reap();
      if (done()) return true;
      if (status_) return false;
      usleep(1000);
      continue;
    }
    Pump(10ms);
  }
}

bool PtyTerminal::WaitForText(int row, std::u32string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return Row(row).find(text) != std::u32string::npos; }, timeout);
}

void PtyTerminal::WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  auto last = Clock::now();
  while (Clock::now() < end && !eof_) {
    if (Pump(5ms))
      last = Clock::now();
    else if (Clock::now() - last >= quiet)
      return;
  }
}

std::optional<int> PtyTerminal::WaitExit(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    Reap();
    // The drain stops at the end of output or after 20 ms of silence, because a process the child
    // left behind may keep the slave open and the end would never come.
    if (status_) {
      // Whatever the child wrote before it went is still in the pty.
      while (!eof_ && Pump(20ms)) {}
      return status_;
    }
    Pump(10ms);
    if (eof_) usleep(1000);
  }
  return std::nullopt;
}

Cell PtyTerminal::At(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  Cell out;
  // A cell never written holds no character and reads as a blank. Only the first code point is
  // kept; combining marks are dropped.
  out.ch = c.chars[0] ? c.chars[0] : U' ';
  out.fg = PaletteIndex(c.fg, true);
  out.bg = PaletteIndex(c.bg, false);
  out.blink = c.attrs.blink;
  return out;
}

std::u32string PtyTerminal::Row(int row) const {
  std::u32string out;
  // One character per cell, so an index found in the row plus one is its screen column.
  for (int col = 1; col <= cols_; ++col) out += At(row, col).ch;
  return out;
}

std::string PtyTerminal::RowUtf8(int row) const { return ToUtf8(Row(row)); }

bool PtyTerminal::ScreenHas(std::u32string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (Row(r).find(text) != std::u32string::npos) return true;
  return false;
}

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
  // On Linux the master reports the slave's settings, and goes on doing so after the child has
  // exited.
  if (tcgetattr(master_, &t) != 0) throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
  return LineModes{(t.c_lflag & ICANON) != 0, (t.c_lflag & ECHO) != 0, (t.c_lflag & ISIG) != 0};
}

PipedResult RunPiped(const Launch& launch, std::string_view input) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  auto argv = CStrings(launch.argv);
  auto envp = CStrings(launch.env);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal to fall back on
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must not keep in[1]: holding the write end of its own stdin, it would never see
    // the end of input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ExecChild(launch, argv.data(), envp.data());
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A child that exits without reading its input would otherwise kill the test process. The
  // setting is process-wide and stays in force.
  signal(SIGPIPE, SIG_IGN);
  // Written whole before any output is read, so the input has to fit in the pipe's buffer.
  if (!input.empty()) [[maybe_unused]]
    auto n = write(in[1], input.data(), input.size());
  close(in[1]);
  PipedResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  const auto end = Clock::now() + 5s;
  while (open > 0 && Clock::now() < end) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left reports POLLHUP without POLLIN; it must still be read, to
      // get the 0 that closes it. poll skips entries whose descriptor is -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  // Output still open means the time ran out; without the kill the wait below could block forever.
  if (open > 0) kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  result.status = st;
  return result;
}

}  // namespace e2e
