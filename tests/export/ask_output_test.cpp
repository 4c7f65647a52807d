/*
 * Drives ASKOUTPUT, the file name prompt, with scripted keys and checks what it draws and what it
 * hands back in name and key. Keys and Then callbacks are queued on backend first, and Ask then
 * runs the prompt over them. A callback looks at the screen at its place in the script, while the
 * prompt is still open; the checks after Ask see what is left once it has ended.
 */
#include "export/ask_output.h"

#include <gtest/gtest.h>

#include "export/export_fixture.h"
#include "machine/keyboard.h"

namespace tavix {
namespace {

constexpr const char* kTitle = " File specification for ANSI output ";

class AskOutputTest : public testing::ExportFixture {
 protected:
  // Runs the prompt; false when the script ran out before it returned.
  bool Ask() {
    // ScriptEnded comes up through the prompt when it wants another key and none is queued, so a
    // test can look at an open prompt without finishing it.
    try {
      ASKOUTPUT(con, kTitle, name, key);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  // The field: `text`, then fill characters, all in blue on cyan.
  void ExpectField(const std::string& text, char fill = '\xB0') {
    // Columns 11 to 70 make 60 cells; a longer text would wrap the unsigned subtraction.
    EXPECT_EQ(Row(10, 11, 70), text + std::string(60 - text.size(), fill));
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 10, 11, 70, 0x31));
  }
  // Cancelling must leave this value alone, so a test can tell an untouched name from an empty
  // one.
  std::string name = "unchanged";
  int key = -99;
};

TEST_F(AskOutputTest, DrawsThePromptWithAnEmptyField) {
  backend.Then([&](Machine&) {
    ExpectField("");
    EXPECT_EQ(machine.GetCursor().row, 10);
    EXPECT_EQ(machine.GetCursor().col, 11);
    const std::string top = Row(8);
    const auto at = top.find(kTitle);
    ASSERT_NE(at, std::string::npos) << top;
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 8, static_cast<int>(at) + 1,
                                   static_cast<int>(at + std::string(kTitle).size()), 0x3A));
    // The interior around the field is light cyan on cyan.
    EXPECT_EQ(Row(9, 9, 72), std::string(64, ' '));
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 9, 9, 72, 0x3B));
    EXPECT_EQ(Attr(10, 10), 0x3B);
    EXPECT_EQ(Attr(10, 71), 0x3B);
  });
  EXPECT_FALSE(Ask());
}

TEST_F(AskOutputTest, AcceptsTheNameInUpperCase) {
  // Letters show as typed while editing; Enter turns them into capitals and the fill characters
  // into spaces.
  backend.Type("abc.ans").Then([&](Machine&) { ExpectField("abc.ans"); }).Char(13);
  ASSERT_TRUE(Ask());
  EXPECT_EQ(key, 13);
  EXPECT_EQ(name, "ABC.ANS");
  ExpectField("ABC.ANS", ' ');
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AskOutputTest, EnterOnAnEmptyFieldEditsAgain) {
  backend.Char(13).Then([&](Machine&) { ExpectField(""); }).Type("x").Char(13);
  ASSERT_TRUE(Ask());
  EXPECT_EQ(key, 13);
  EXPECT_EQ(name, "X");
  EXPECT_EQ(backend.Bells(), 0);
}

TEST_F(AskOutputTest, RefusesSpacesAndHighCharactersSilently) {
  // 0xB0 is also the fill character, so the c typed after it proves that it was dropped: had it
  // been taken, a fill character would stand between ab and c.
  backend.Type("a b").Char(0xE9).Char(0xB0).Type("c").Then([&](Machine&) { ExpectField("abc"); }).Char(13);
  ASSERT_TRUE(Ask());
  EXPECT_EQ(name, "ABC");
  EXPECT_EQ(backend.Bells(), 0);
  EXPECT_TRUE(backend.Sounds().empty());
}

TEST_F(AskOutputTest, EscCancels) {
  backend.Type("abc").Char(27);
  ASSERT_TRUE(Ask());
  EXPECT_EQ(key, 27);
  EXPECT_EQ(name, "unchanged");
}

TEST_F(AskOutputTest, FullFieldTakesSixtyCharacters) {
  const std::string sixty(60, 'n');
  backend.Type(sixty + "xyz").Char(13);
  ASSERT_TRUE(Ask());
  EXPECT_EQ(key, 13);
  EXPECT_EQ(name, std::string(60, 'N'));
  ExpectField(std::string(60, 'N'));
}

TEST_F(AskOutputTest, ExistingNameShowsTheNoticeUntilEsc) {
  dir.Write("OLD.TXT", "keep me");
  auto expectNotice = [&](Machine&) {
    EXPECT_EQ(Row(13, 42, 61), "File Already Exists.");
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 13, 42, 61, 0x4F));
    EXPECT_EQ(Row(14, 34, 69), "This program will not overwrite it!!");
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 14, 34, 69, 0x4F));
    // Yellow on red inside the single-line frame.
    EXPECT_EQ(Row(12, 34, 69), std::string(36, ' '));
    EXPECT_TRUE(testing::RowAttrIs(machine.Video(), 12, 34, 69, 0x4E));
    EXPECT_EQ(Row(11, 33, 33), "\xDA");
    EXPECT_EQ(Row(16, 70, 70), "\xD9");
    EXPECT_EQ(Attr(11, 33), 0x4E);
    EXPECT_EQ(backend.Bells(), 1);
  };
  backend.Type("old.txt").Char(13).Then(expectNotice);
  // None of these keys closes the notice, and the bell count stays at 1, so they are ignored
  // without a sound.
  backend.Char(13).Char(' ').Ext(scan::kUp).Ext(scan::kF1).Char('y').Then(expectNotice);
  backend.Char(27).Then([&](Machine&) {
    ExpectField("");
    // The prompt is still open higher up, so the comparison with the background starts at row 14.
    for (int r = 14; r <= 25; ++r) EXPECT_EQ(Row(r), testing::RowText(background, r)) << r;
    for (int r = 14; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(r, c), background.Attr(r, c)) << r << "," << c;
  });
  backend.Type("new.txt").Char(13);
  ASSERT_TRUE(Ask());
  EXPECT_EQ(key, 13);
  EXPECT_EQ(name, "NEW.TXT");
  EXPECT_EQ(backend.Bells(), 1);
  EXPECT_EQ(Read("OLD.TXT"), "keep me");
  EXPECT_EQ(Entries(), std::vector<std::string>{"OLD.TXT"});
}

TEST_F(AskOutputTest, EditorSettingsOfAnEarlierEditStayInForce) {
  // con keeps these settings and the prompt does not reset them: letters now show as capitals at
  // once, and Tab ends the edit with key 9, leaving name alone.
  con.editor.EditKeys(-1, -1);
  backend.Type("ab").Then([&](Machine&) { ExpectField("AB"); }).Char('\t');
  ASSERT_TRUE(Ask());
  EXPECT_EQ(key, 9);
  EXPECT_EQ(name, "unchanged");
}

}  // namespace
}  // namespace tavix
