#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace tavix {

enum class DosOp {
  Open,
  CreateNew,
  Close,
  Read,
  Write,
  Seek,
  Delete,
  FindFirst,
  FindNext,
  CurrentDrive,
  SelectDrive,
  GetCurrentDir,
  ChangeDir,
  DiskSize,
  CreateTemp,
  Replace,
  Rename,
  Status,
  kCount
};

// A Dos that forwards to another and makes chosen calls fail, for testing the failure paths of
// its callers. It counts every call per operation.
class FaultyDos : public Dos {
 public:
  explicit FaultyDos(Dos& inner) : inner_(inner) {}

  // The n-th call of `op` from now on (1 is the next) fails without reaching the inner Dos:
  // it returns `error`, CriticalError() reports `critical` for that call, and ExtendedError()
  // reports `extended` (or `error` when 0). Operations without a result (CurrentDrive,
  // SelectDrive) are counted but never fail.
  void FailNth(DosOp op, int n, int error, int critical = criterr::kNone, int extended = 0);
  // The n-th Write from now on passes only its first k bytes to the inner Dos and then
  // returns `error` as FailNth does; with kOk it reports success with k bytes written, as
  // DOS does when the disk fills up.
  void ShortWriteNth(int n, std::uint32_t k, int error = doserr::kOk, int critical = criterr::kNone);
  int Calls(DosOp op) const { return calls_[Index(op)]; }
  // The byte count of every Write so far, in order.
  const std::vector<std::uint32_t>& WriteCounts() const { return writeCounts_; }

  int Open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) override;
  int CreateNew(std::string_view path, std::uint16_t& handle) override;
  int Close(std::uint16_t handle) override;
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override;
  int Write(std::uint16_t handle, const void* data, std::uint32_t count, std::uint32_t& written) override;
  int Seek(std::uint16_t handle, int method, std::int64_t offset, std::uint64_t& position) override;
  int Delete(std::string_view path) override;
  int CreateTemp(std::string_view beside, std::string& name, std::uint16_t& handle) override;
  int Replace(std::string_view from, std::string_view to) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Status(std::uint16_t handle, FileStatus& status) override;
  int HostPath(std::string_view path, std::string& host) override { return inner_.HostPath(path, host); }
  int FindFirst(std::string_view spec, std::uint8_t attrMask, FindState& state, FindEntry& found) override;
  int FindNext(FindState& state, FindEntry& found) override;
  int CurrentDrive() override;
  void SelectDrive(int drive) override;
  int GetCurrentDir(int drive, std::string& dir) override;
  int ChangeDir(std::string_view path) override;
  int DiskSize(int drive, std::uint32_t& bytes) override;
  int Version() override { return inner_.Version(); }
  int ExtendedError() override;
  int CriticalError() override;
  int HostError() override { return injectedLast_ ? 0 : inner_.HostError(); }

 private:
  struct Fault {
    DosOp op;
    int call;  // the value of Calls(op) at which it strikes
    int error, critical, extended;
    std::int64_t passed = -1;  // for a short write: the bytes that still reach the inner Dos
  };
  static std::size_t Index(DosOp op) { return static_cast<std::size_t>(op); }
  // Counts the call; true with the injected error in `error` when this call is to fail.
  bool Strike(DosOp op, int& error);
  std::optional<Fault> struck_;  // the fault of the last call, when one struck

  Dos& inner_;
  std::array<int, static_cast<std::size_t>(DosOp::kCount)> calls_{};
  std::vector<Fault> faults_;
  std::vector<std::uint32_t> writeCounts_;
  bool injectedLast_ = false;
  int critical_ = criterr::kNone;
  int extended_ = 0;
};

}  // namespace tavix
