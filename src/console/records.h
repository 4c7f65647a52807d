#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavix {

// Record arrays: records of equal length one after another, record k (1-based) at byte
// (k - 1) x length. The record length is the length of the text argument.
void GetRecord(std::span<const std::uint8_t> block, int index, std::string& record);
void PutRecord(std::span<std::uint8_t> block, int index, std::string_view record);
// Sorts `count` records of `recordLength` bytes by their key bytes first..last (1-based),
// compared as signed bytes, so 128-255 come before 0-127.
void SortRecords(std::span<std::uint8_t> block, int recordLength, int first, int last, int count);
// Permutes `index` (1-based element numbers) so that the integers it points to ascend.
void SortIndexByInt(std::span<const std::int16_t> integers, std::span<std::int16_t> index, int count);

}  // namespace tavix
