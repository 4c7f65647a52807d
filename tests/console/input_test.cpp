#include "console/input.h"

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "scripted/scripted_backend.h"
#include "support/case_name.h"
#include "support/null_dos.h"

namespace tavix {
namespace {

class InputTest : public ::testing::Test {
 protected:
  InputTest() { machine.Mouse().installed = true; }
  testing::NullDos dos;
  ScriptedBackend backend;
  Machine machine{backend, dos};
  Input input{machine};
  int ascii = -1, scan = -1, left = -1, right = -1;
};

TEST_F(InputTest, PollWithNothingWaitingGivesZerosWithoutTakingTheLaterKey) {
  backend.After(std::chrono::seconds(1)).Char('a');
  input.PollInput(0, ascii, scan, left, right);
  EXPECT_EQ(std::tie(ascii, scan, left, right), std::make_tuple(0, 0, 0, 0));
  EXPECT_LT(backend.Now(), std::chrono::milliseconds(100));  // an idle poll blocks only briefly
  input.WaitInput(0, ascii, scan, left, right);
  EXPECT_EQ(std::tie(ascii, scan), std::make_tuple('a', 30));
}

TEST_F(InputTest, PressesBetweenPollsAreCounted) {
  backend.Press().Release().Press().Release().Press(MouseDriver::kRight).Release(MouseDriver::kRight);
  input.WaitTicks(1);  // the presses arrive while the program is busy
  input.PollInput(-1, ascii, scan, left, right);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 1);
  backend.After(std::chrono::seconds(1)).Char('x');
  input.PollInput(-1, ascii, scan, left, right);
  EXPECT_EQ(left, 0);  // the count was cleared by the reading
}

// The wheel driver's count: notches summed between readings, as a signed byte, wherever the
// pointer is, and cleared by reading them or by a reset.
TEST_F(InputTest, WheelNotchesAreCountedUntilRead) {
  machine.Mouse().Reset();
  input.MouseLimit(25, 18, 25, 40);
  backend.Wheel(5, 5, 1).Wheel(5, 5, 1).Wheel(5, 5, -3);
  input.WaitTicks(1);
  int notches = 0;
  input.MouseWheelWaiting(notches);
  EXPECT_EQ(notches, -1);
  input.MouseWheel(notches);
  EXPECT_EQ(notches, -1);
  input.MouseWheel(notches);
  EXPECT_EQ(notches, 0);
  machine.Mouse().Wheel(300);
  input.MouseWheel(notches);
  EXPECT_EQ(notches, 127);
  machine.Mouse().Wheel(-5);
  machine.Mouse().Reset();
  input.MouseWheel(notches);
  EXPECT_EQ(notches, 0);
}

TEST_F(InputTest, WaitInputReturnsAButtonPressOnlyWhenTheMouseIsRead) {
  backend.Click(3, 4).Char('k');
  input.WaitInput(0, ascii, scan, left, right);
  EXPECT_EQ(ascii, 'k');  // mouse flag 0: the click is not looked at
  EXPECT_EQ(left, 0);
  backend.Click(3, 4);
  input.WaitInput(-1, ascii, scan, left, right);
  EXPECT_EQ(std::tie(ascii, scan), std::make_tuple(0, 0));
  EXPECT_EQ(left, 2);  // the earlier click is still counted by the driver
  int row = 0, col = 0;
  input.MousePos(row, col);
  EXPECT_EQ(std::tie(row, col), std::make_tuple(3, 4));
}

TEST_F(InputTest, EnhancedKeyboardReadingsMatchTheKeypad) {
  backend.Key({0xE0, 72}).Key({0x35, 0x4C}).Key({0xE0, 0});
  input.WaitInput(0, ascii, scan, left, right);
  EXPECT_EQ(std::tie(ascii, scan), std::make_tuple(0, 72));
  input.WaitInput(0, ascii, scan, left, right);
  EXPECT_EQ(std::tie(ascii, scan), std::make_tuple(0, 0xFF));
  input.WaitInput(0, ascii, scan, left, right);
  EXPECT_EQ(std::tie(ascii, scan), std::make_tuple(0xE0, 0));  // α typed stays a character
}

TEST_F(InputTest, MousePositionSetAndLimitedInCells) {
  int result = 0;
  input.MouseReset(result);
  EXPECT_EQ(result, -1);  // FFFFh: two buttons
  input.MouseSetPos(1, 1);
  EXPECT_EQ(machine.Mouse().X(), 3);
  EXPECT_EQ(machine.Mouse().Y(), 3);
  input.MouseLimit(25, 18, 25, 40);
  int row = 0, col = 0;
  input.MousePos(row, col);
  EXPECT_EQ(std::tie(row, col), std::make_tuple(25, 18));
  machine.Mouse().MovedToCell(10, 70);  // a real motion is clamped too
  input.MousePos(row, col);
  EXPECT_EQ(std::tie(row, col), std::make_tuple(25, 40));
  machine.Mouse().installed = false;
  input.MouseReset(result);
  EXPECT_EQ(result, 0);
}

TEST_F(InputTest, MouseVisibilityCounterNeedsAShowForEveryHide) {
  int r = 0;
  input.MouseReset(r);
  EXPECT_FALSE(machine.Mouse().PointerVisible());
  input.MouseShow();
  input.MouseShow();
  EXPECT_TRUE(machine.Mouse().PointerVisible());
  input.MouseHide();
  input.MouseHide();
  input.MouseShow();
  EXPECT_FALSE(machine.Mouse().PointerVisible());
  input.MouseShow();
  EXPECT_TRUE(machine.Mouse().PointerVisible());
}

TEST_F(InputTest, SetLockKeysChangesOnlyTheToggles) {
  machine.Keys().flags = 0xF3;
  input.SetLockKeys(0, 0, 0, 0);
  EXPECT_EQ(machine.Keys().flags, 0x03);
  input.SetLockKeys(1, 0, 1, 0);
  EXPECT_EQ(machine.Keys().flags, 0xA3);
  machine.Keys().Push({0, 82});  // Ins toggles Insert as the BIOS does
  EXPECT_EQ(machine.Keys().flags, 0x23);
}

TEST_F(InputTest, WaitTicksLastsBetweenNMinusOneAndNTicks) {
  backend.SleepUntil(machine, Machine::kTick * 3 - std::chrono::milliseconds(1));
  auto t0 = backend.Now();
  input.WaitTicks(1);
  EXPECT_LE(backend.Now() - t0, std::chrono::milliseconds(2));  // at the next tick boundary
  t0 = backend.Now();
  input.WaitTicks(4);
  EXPECT_EQ(backend.Now() - t0, Machine::kTick * 4);
  t0 = backend.Now();
  input.WaitTicks(0);
  EXPECT_EQ(backend.Now(), t0);
}

struct SoundCase {
  const char* name;
  int n;
  std::vector<int> hz;
  int ticks;
};

class PlaySoundTest : public InputTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(PlaySoundTest, PlaysTheSequenceFromATickBoundary) {
  const SoundCase& c = GetParam();
  backend.SleepUntil(machine, std::chrono::milliseconds(10));
  input.PlaySound(c.n);
  if (c.hz.empty()) {
    EXPECT_TRUE(backend.Sounds().empty());
    EXPECT_EQ(backend.Now(), Machine::kTick);  // silent, but waits for the next tick
    return;
  }
  ASSERT_EQ(backend.Sounds().size(), 1u);
  const auto& s = backend.Sounds()[0];
  EXPECT_EQ(s.hz, c.hz);
  EXPECT_EQ(s.start, Machine::kTick);
  EXPECT_EQ(s.end - s.start, Machine::kTick * c.ticks);
  EXPECT_FALSE(machine.SpeakerIsOn());
}

INSTANTIATE_TEST_SUITE_P(Table, PlaySoundTest,
                         ::testing::Values(SoundCase{"Sound1", 1, {100}, 5}, SoundCase{"Sound2", 2, {200}, 5},
                                           SoundCase{"Sound5", 5, {1600}, 5},
                                           SoundCase{"Sound6", 6, {659, 523, 659, 523}, 4},
                                           SoundCase{"Sound8", 8, {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700}, 8},
                                           SoundCase{"Sound10", 10, {220, 330, 440, 660, 880, 1319, 1760}, 7},
                                           SoundCase{"NoSound0", 0, {}, 0}, SoundCase{"NoSound11", 11, {}, 0},
                                           SoundCase{"NoSoundMinus3", -3, {}, 0}),
                         testing::CaseName());

}  // namespace
}  // namespace tavix
