#include "scripted/scripted_backend.h"

#include <algorithm>

#include "machine/machine.h"

namespace tavix {

ScriptedBackend& ScriptedBackend::Add(Item item) {
  item.delay = std::exchange(pendingDelay_, Nanos{0});
  script_.push_back(std::move(item));
  return *this;
}

ScriptedBackend& ScriptedBackend::Key(KeyWord key) {
  Item i(Item::kKey);
  i.key = key;
  return Add(std::move(i));
}

ScriptedBackend& ScriptedBackend::Type(std::string_view text) {
  for (char c : text) Char(static_cast<std::uint8_t>(c));
  return *this;
}

ScriptedBackend& ScriptedBackend::MoveMouse(int row, int col) {
  Item i(Item::kMove);
  i.row = row, i.col = col;
  return Add(std::move(i));
}

ScriptedBackend& ScriptedBackend::Press(MouseDriver::Button b) {
  Item i(Item::kPress);
  i.button = b;
  return Add(std::move(i));
}

ScriptedBackend& ScriptedBackend::Release(MouseDriver::Button b) {
  Item i(Item::kRelease);
  i.button = b;
  return Add(std::move(i));
}

ScriptedBackend& ScriptedBackend::Click(int row, int col, MouseDriver::Button b) {
  return MoveMouse(row, col).Press(b).Release(b);
}

ScriptedBackend& ScriptedBackend::Wheel(int row, int col, int notches) {
  MoveMouse(row, col);
  Item i(Item::kWheel);
  i.notches = notches;
  return Add(std::move(i));
}

ScriptedBackend& ScriptedBackend::After(Nanos delay) {
  pendingDelay_ += delay;
  return *this;
}

ScriptedBackend& ScriptedBackend::AfterTicks(int ticks) {
  return After(ticks * std::chrono::duration_cast<Nanos>(Machine::kTick));
}

ScriptedBackend& ScriptedBackend::Then(std::function<void(Machine&)> step) {
  Item i(Item::kStep);
  i.step = std::move(step);
  i.anyTime = false;
  return Add(std::move(i));
}

ScriptedBackend& ScriptedBackend::During(std::function<void(Machine&)> step) {
  Item i(Item::kStep);
  i.step = std::move(step);
  return Add(std::move(i));
}

void ScriptedBackend::Present(Machine& machine) {
  ++presents_;
  machine.TakeScrollHints();
}

bool ScriptedBackend::ApplyDue(Machine& machine, bool idle) {
  while (!script_.empty() && NextDue() <= now_) {
    if (!idle && !script_.front().anyTime) return false;
    Item item = std::move(script_.front());
    script_.pop_front();
    lastApplied_ = now_;
    switch (item.kind) {
      case Item::kKey: machine.Keys().Push(item.key); return true;
      case Item::kMove: machine.Mouse().MovedToCell(item.row, item.col); break;
      case Item::kPress: machine.Mouse().Pressed(item.button); return true;
      case Item::kRelease: machine.Mouse().Released(item.button); return true;
      case Item::kWheel: machine.Mouse().Wheel(item.notches); return true;
      case Item::kStep: item.step(machine); break;
    }
  }
  return false;
}

void ScriptedBackend::Pump(Machine& machine, Nanos timeout) {
  const bool idle = timeout > Nanos{0};
  if (ApplyDue(machine, idle) || !idle) return;
  if (script_.empty()) throw ScriptEnded();
  // Nothing due yet: the idle poll lets time pass, up to the next item.
  const Nanos next = std::max(now_, NextDue());
  now_ = timeout == kForever ? next : std::min(now_ + timeout, next);
  ApplyDue(machine, idle);
}

void ScriptedBackend::SleepUntil(Machine& machine, Nanos deadline) {
  // Input that falls due while the program sleeps is queued at its own time.
  while (!script_.empty() && NextDue() <= deadline && script_.front().anyTime) {
    now_ = std::max(now_, NextDue());
    ApplyDue(machine, false);
  }
  now_ = std::max(now_, deadline);
}

void ScriptedBackend::Speaker(bool on, int hz) {
  if (on) {
    if (!soundOpen_) {
      sounds_.push_back({{}, now_, now_});
      soundOpen_ = true;
    }
    sounds_.back().hz.push_back(hz);
  } else if (soundOpen_) {
    sounds_.back().end = now_;
    soundOpen_ = false;
  }
}

}  // namespace tavix
