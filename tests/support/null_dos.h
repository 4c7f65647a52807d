/*
 * Answers DOS calls with fixed results and has no fields of its own, so no call changes what a
 * later one returns.
 */
#pragma once
#include "dos/dos.h"

namespace tavix::testing {

// A DOS without disks, for tests that never touch files.
class NullDos : public Dos {
 public:
  // The handle is left unset here and in the two create calls, so test the result before using it.
  int Open(std::string_view, std::uint8_t, std::uint16_t&) override { return doserr::kFileNotFound; }
  int CreateNew(std::string_view, std::uint16_t&) override { return doserr::kAccessDenied; }
  int Close(std::uint16_t) override { return doserr::kInvalidHandle; }
  // The count is zeroed despite the error, so a caller that adds it up regardless counts no bytes.
  int Read(std::uint16_t, void*, std::uint32_t, std::uint32_t& got) override {
    got = 0;
    return doserr::kInvalidHandle;
  }
  int Write(std::uint16_t, const void*, std::uint32_t, std::uint32_t& written) override {
    written = 0;
    return doserr::kInvalidHandle;
  }
  int Seek(std::uint16_t, int, std::int64_t, std::uint64_t&) override { return doserr::kInvalidHandle; }
  int Delete(std::string_view) override { return doserr::kFileNotFound; }
  int CreateTemp(std::string_view, std::string&, std::uint16_t&) override { return doserr::kAccessDenied; }
  int Replace(std::string_view, std::string_view) override { return doserr::kFileNotFound; }
  // A search ends at once, as an empty listing would, with state and entry unfilled.
  int FindFirst(std::string_view, std::uint8_t, FindState&, FindEntry&) override { return doserr::kNoMoreFiles; }
  int FindNext(FindState&, FindEntry&) override { return doserr::kNoMoreFiles; }
  // Stays 2 whatever SelectDrive was given, since that call does nothing.
  int CurrentDrive() override { return 2; }
  void SelectDrive(int) override {}
  int GetCurrentDir(int, std::string& dir) override {
    dir.clear();
    return 0;
  }
  int ChangeDir(std::string_view) override { return doserr::kPathNotFound; }
  int DiskSize(int, std::uint32_t& bytes) override {
    bytes = 0;
    return doserr::kInvalidDrive;
  }
  // Stays 0 even after a failed call, so the cause is found only in that call's own result.
  int ExtendedError() override { return 0; }
  int CriticalError() override { return criterr::kNone; }
};

}  // namespace tavix::testing
