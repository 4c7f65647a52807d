#include "export/export_writer.h"

#include "console/console.h"
#include "document/document.h"
#include "export/canvas_export.h"
#include "export/xtoansi.h"
#include "text/sauce_record.h"
#include "widgets/window.h"

namespace tavix {
namespace {

// Large enough that a file copy and an export make about as many system calls.
constexpr std::size_t kFlushAt = 32 * 1024;
constexpr int kSharedFileExists = 58;
constexpr int kSharedDiskFull = 61;
constexpr int kFirstCritical = 19, kLastCritical = 31;

// E1 errors carry a critical error as 19 + its number; those read as device errors.
int SharedCode(int e1Error) {
  if (e1Error >= kFirstCritical && e1Error <= kLastCritical) return MapCriticalToSharedCode(e1Error - kFirstCritical);
  if (e1Error == doserr::kFileExists) return kSharedFileExists;
  return MapToSharedCode(e1Error);
}

void ShowProgress(Console& con) {
  WindowSettings box;
  box.top = 12, box.left = 40, box.bottom = 15, box.right = 56;
  box.style = 1, box.foreground = 14, box.background = 4;
  box.explode = 500, box.shadow = -2, box.titleColour = 11;
  box.page = 0, box.directWrite = 0;
  WINDOW(con, box);
  con.screen.Locate(14, 42);
  con.screen.PrintHere("Creating file", MakeAttr(27, 4));
}

// 0, or the shared code of a failed or short write.
int Flush(FileServices& files, int handle, std::string& buffer) {
  if (buffer.empty()) return 0;
  int count = 0, status = 0;
  files.WriteText(handle, buffer, count, status);
  buffer.clear();
  if (status > 0) return SharedCode(status);
  return status != 0 ? kSharedDiskFull : 0;
}

// 0, or the shared code of a close that reports a deferred write error.
int Close(FileServices& files, int handle) {
  int error = 0;
  files.CloseFile(handle, error);
  return error != 0 ? SharedCode(error) : 0;
}

// The rest of the buffer written and the file closed: 0 and the rising tone, or the failure,
// the file removed (it is this command's own: a partial copy would pass for a whole one).
int Finish(Console& con, std::string_view name, int handle, std::string& buffer, int failure) {
  if (failure == 0) failure = Flush(con.files, handle, buffer);
  const int closed = Close(con.files, handle);
  if (failure == 0) failure = closed;
  if (failure != 0) {
    int ignored = 0;
    con.files.DeleteFile(name, ignored);
    return failure;
  }
  con.input.PlaySound(8);
  return 0;
}

}  // namespace

int EXPORT(Console& con, std::string_view name, std::int64_t lineCount, int mode,
           const std::function<std::string(std::int64_t)>& getLine, std::string_view sauce) {
  ShowProgress(con);
  int handle = 0, error = 0;
  con.files.CreateNewFile(name, handle, error);
  if (error != 0) return SharedCode(error);

  std::string buffer;
  buffer.reserve(kFlushAt + 1024);
  int failure = 0;
  std::uint64_t text = 0;  // bytes of converted text written
  LineConverter converter(mode);
  for (std::int64_t n = 1; n <= lineCount && failure == 0; ++n) {
    converter.Feed(buffer, getLine(n));
    converter.EndLine(buffer);
    buffer += "\r\n";
    if (buffer.size() >= kFlushAt) text += buffer.size(), failure = Flush(con.files, handle, buffer);
  }
  text += buffer.size();
  if (!sauce.empty())
    buffer += SauceForOutput(sauce, text, kSauceCharacter, mode == kExportAnsi ? kSauceAnsi : kSauceAscii);
  return Finish(con, name, handle, buffer, failure);
}

namespace {

// A document of another dialect than PCBoard's: its canvas in ANSI or as plain text, the
// nearest each holds (a control character's look-alike; plain text has no colours).
int ExportCanvas(Console& con, std::string_view name, const Document& doc, const Canvas& canvas, int mode) {
  ShowProgress(con);
  int handle = 0, error = 0;
  con.files.CreateNewFile(name, handle, error);
  if (error != 0) return SharedCode(error);
  const Dialect dialect = mode == kExportAnsi ? Dialect::kAnsi : Dialect::kText;
  std::string buffer;
  int failure = 0;
  std::uint64_t text = 0;
  const EncodeReport report = EncodeTo(dialect, canvas, EncodeOptions{true}, [&](std::string_view piece) {
    buffer += piece;
    text += piece.size();
    if (failure == 0 && buffer.size() >= kFlushAt) failure = Flush(con.files, handle, buffer);
  });
  buffer += CanvasSauce(dialect, canvas, doc.Sauce(), text, report);
  return Finish(con, name, handle, buffer, failure);
}

}  // namespace

int EXPORT(Console& con, std::string_view name, const Document& doc, int mode) {
  // A PCBoard file is exported as its lines, with the escapes some of them carry.
  if (const Canvas* canvas = doc.CanvasOf(); canvas != nullptr && doc.DialectOf() != Dialect::kPcboard)
    return ExportCanvas(con, name, doc, *canvas, mode);
  return EXPORT(
      con, name, doc.LineCount(), mode, [&doc](std::int64_t n) { return doc.GetLine(n); }, doc.Sauce());
}

}  // namespace tavix
