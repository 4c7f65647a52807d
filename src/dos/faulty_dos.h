#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace tavix {

enum class DosOp {
  Open, CreateNew, Close, Read, Write, Seek, Delete, FindFirst, FindNext,
  CurrentDrive, SelectDrive, GetCurrentDir, ChangeDir, DiskSize,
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
  int Calls(DosOp op) const { return calls_[Index(op)]; }

  int Open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) override;
  int CreateNew(std::string_view path, std::uint16_t& handle) override;
  int Close(std::uint16_t handle) override;
  int Read(std::uint16_t handle, void* buffer, std::uint32_t count, std::uint32_t& got) override;
  int Write(std::uint16_t handle, const void* data, std::uint32_t count, std::uint32_t& written) override;
  int Seek(std::uint16_t handle, int method, std::int32_t offset, std::uint32_t& position) override;
  int Delete(std::string_view path) override;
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

 private:
  struct Fault {
    DosOp op;
    int call;  // the value of Calls(op) at which it strikes
    int error, critical, extended;
  };
  static std::size_t Index(DosOp op) { return static_cast<std::size_t>(op); }
  // Counts the call; true with the injected error in `error` when this call is to fail.
  bool Strike(DosOp op, int& error);

  Dos& inner_;
  std::array<int, static_cast<std::size_t>(DosOp::kCount)> calls_{};
  std::vector<Fault> faults_;
  bool injectedLast_ = false;
  int critical_ = criterr::kNone;
  int extended_ = 0;
};

}  // namespace tavix
