#include "machine/machine.h"

namespace tavix {

void Machine::Present() {
  backend_.Present(*this);
  lastPresent_ = backend_.Now();
}

void Machine::PollInput(bool mouse) {
  const bool keysWait = keyboard_.HasKey() || backend_.InputWaiting();
  if (!keysWait || backend_.Now() - lastPresent_ >= kBusyPresentInterval) Present();
  auto pending = [&] {
    return keyboard_.HasKey() ||
           (mouse && (mouse_.PendingPresses(MouseDriver::kLeft) > 0 || mouse_.PendingPresses(MouseDriver::kRight) > 0));
  };
  // Settled: the last pass found nothing and changed nothing. Loops redraw unchanged text
  // on such passes, so it is the page itself that is compared, not its version.
  Appearance seen = Seen();
  seen.pageVersion = 0;
  const unsigned held = mouse_.HeldButtons();
  const bool settled =
      lastPollFoundNothing_ && held == 0 && lastPollHeld_ == 0 && seen == lastPollSaw_ && video_ == lastPollPage_;
  backend_.Pump(*this, pending() ? Nanos{0} : settled ? Backend::kForever : kSettlingPollInterval);
  lastPollFoundNothing_ = !pending();
  lastPollHeld_ = held;
  lastPollSaw_ = seen;
  lastPollPage_ = video_;
}

void Machine::TakeInput() {
  Present();
  backend_.Pump(*this, Nanos{0});
}

std::uint32_t Machine::Ticks() { return static_cast<std::uint32_t>(backend_.Now() / kTick); }

void Machine::WaitTickChange() {
  Present();
  auto now = backend_.Now();
  auto next = (now / kTick + 1) * kTick;
  backend_.SleepUntil(*this, next);
}

void Machine::WaitRetraces(std::uint32_t count) {
  if (count == 0) return;
  Present();
  const Nanos now = backend_.Now();
  if (retraceClock_ < now - kRetraceSlack) retraceClock_ = now;
  retraceClock_ += kRetrace * count;
  // A sleep lasts at least the backend's granularity; only while the retraces are ahead of
  // the clock is there anything to sleep for.
  if (retraceClock_ > now) backend_.SleepUntil(*this, retraceClock_);
}

void Machine::SpeakerOn(int hz) {
  if (speakerOn_ && speakerHz_ == hz) return;
  speakerOn_ = true;
  speakerHz_ = hz;
  backend_.Speaker(true, hz);
}

void Machine::SpeakerOff() {
  if (!speakerOn_) return;
  speakerOn_ = false;
  backend_.Speaker(false, 0);
}

void Machine::Beep() { backend_.Bell(); }

}  // namespace tavix
