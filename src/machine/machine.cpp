#include "machine/machine.h"

namespace tavix {

void Machine::Present() { backend_.Present(*this); }

void Machine::PollInput(bool mouse) {
  backend_.Present(*this);
  bool pending = keyboard_.HasKey() ||
                 (mouse && (mouse_.PendingPresses(MouseDriver::kLeft) > 0 ||
                            mouse_.PendingPresses(MouseDriver::kRight) > 0));
  backend_.Pump(*this, pending ? Nanos{0} : kPollInterval);
}

void Machine::TakeInput() {
  backend_.Present(*this);
  backend_.Pump(*this, Nanos{0});
}

std::uint32_t Machine::Ticks() {
  return static_cast<std::uint32_t>(backend_.Now() / kTick);
}

void Machine::WaitTickChange() {
  backend_.Present(*this);
  auto now = backend_.Now();
  auto next = (now / kTick + 1) * kTick;
  backend_.SleepUntil(*this, next);
}

void Machine::WaitRetraces(std::uint32_t count) {
  if (count == 0) return;
  backend_.Present(*this);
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
