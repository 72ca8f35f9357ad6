// What a host finds in zepho.auf: its one export, the modules it imports and
// its filter table. One statement for the three tests that look: the DLL as
// loaded (filter_table_test.cpp, both Windows builds), the table at its
// 32-bit byte offsets (host_abi32_test.cpp) and the file as it lies on disk
// (zepho_auf_file_test.cpp, natively).
#pragma once

#include <cstdint>
#include <string>

namespace expected_plugin {
inline constexpr char kModuleName[] = "zepho.auf";  // the export directory's name
inline constexpr char kExport[] = "GetFilterTable";
inline constexpr std::uint32_t kExportOrdinal = 1;

// KERNEL32, USER32 and the C runtime only, whatever case the file uses.
inline bool ImportAllowed(std::string name) {
    for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return name == "KERNEL32.DLL" || name == "USER32.DLL" || name == "MSVCRT.DLL";
}

inline constexpr std::uint32_t kFlags = 0x00040C00;
inline constexpr std::int32_t kTrackCount = 1, kCheckCount = 1, kExtraDataSize = 8192;
// Shift-JIS: "ゼフォ(縦線)除去", "強さ", "ゼフォの検索".
inline constexpr char kName[] = "\x83\x5b\x83\x74\x83\x48(\x8f\x63\x90\xfc)\x8f\x9c\x8b\x8e";
inline constexpr char kTrackTitle[] = "\x8b\xad\x82\xb3";
inline constexpr std::int32_t kTrackDefault = 256;
inline constexpr char kCheckTitle[] = "\x83\x5b\x83\x74\x83\x48\x82\xcc\x8c\x9f\x8d\xf5";
inline constexpr std::int32_t kCheckDefault = -1;  // a button
inline constexpr char kInformationHas[] = "version 1.";  // after the name it starts with
inline constexpr std::int16_t kNeutralGainAtLoad = 16384;  // every one of the 4096 columns

// The 32-bit table: 35 little-endian fields, 140 bytes. These hold values,
// these pointers into the module; every other field is 0.
struct FieldValue {
    int byte;
    std::uint32_t value;
};
inline constexpr FieldValue kValues32[] = {{0, kFlags}, {16, kTrackCount}, {36, kCheckCount}, {80, kExtraDataSize}};
inline constexpr int kPointers32[] = {12, 20, 24, 40, 44, 48, 64, 76, 84};  // name .. information

constexpr bool ZeroField32(int byte) {
    for (const FieldValue& v : kValues32)
        if (v.byte == byte) return false;
    for (int p : kPointers32)
        if (p == byte) return false;
    return true;
}
}  // namespace expected_plugin
