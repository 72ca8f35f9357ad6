// What is 32-bit by nature in the built zepho.auf: the filter table as the
// host reads it, 35 little-endian 32-bit fields at fixed byte offsets, and
// the per-frame entry called through byte 48 with the stack aligned to 4
// bytes only, as a host compiled for that may call it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/plugin/expected_plugin.h"
#include "tests/plugin/loaded_plugin_test.h"
#include "tests/plugin/process_frame_check.h"

extern "C" std::int32_t CallWithStackOffset(ProcessFrameEntry entry, FilterTable* table, ProcessingRecord* record,
                                            std::int32_t offset);

// Calls entry(table, record) with esp at `offset` (4, 8 or 12) bytes below
// a 16-byte boundary, as a host compiled for 4-byte stack alignment may.
asm(R"(
    .intel_syntax noprefix
    .globl _CallWithStackOffset
_CallWithStackOffset:
    push ebp
    mov ebp, esp
    and esp, -16
    sub esp, 16
    sub esp, [ebp + 20]
    mov eax, [ebp + 12]
    mov [esp], eax
    mov eax, [ebp + 16]
    mov [esp + 4], eax
    call [ebp + 8]
    mov esp, ebp
    pop ebp
    ret
    .att_syntax prefix
)");

namespace {
using HostAbi32Test = LoadedPluginTest;

TEST_F(HostAbi32Test, TheTableIs35FieldsAtTheirByteOffsets) {
    FilterTable* table = plugin.get_filter_table();
    std::uint32_t field[35];
    static_assert(sizeof(field) == sizeof(FilterTable));
    std::memcpy(field, table, sizeof(field));
    for (const expected_plugin::FieldValue& e : expected_plugin::kValues32)
        EXPECT_EQ(field[e.byte / 4], e.value) << "byte " << e.byte;
    EXPECT_EQ(field[19], std::uintptr_t(table->extra_data));  // byte 76: the gain table
    for (int byte : expected_plugin::kPointers32)
        EXPECT_TRUE(InImage(field[byte / 4])) << "byte " << byte << " points outside the module";
    for (int byte = 0; byte < 140; byte += 4) {
        if (expected_plugin::ZeroField32(byte)) {
            EXPECT_EQ(field[byte / 4], 0u) << "byte " << byte;
        }
    }
}

// The frame correction reached through byte 48 with esp 0, 4, 8 or 12 bytes
// off a 16-byte boundary.
TEST_F(HostAbi32Test, ProcessFrameWorksOnAStackAlignedToFourBytes) {
    for (std::int32_t offset : {0, 4, 8, 12}) {
        EXPECT_TRUE(ProcessFrameMatchesReference(plugin.get_filter_table(), [offset](FilterTable* table, ProcessingRecord* record) {
            return CallWithStackOffset(table->process_frame, table, record, offset);
        })) << "stack offset " << offset;
    }
}
}  // namespace
