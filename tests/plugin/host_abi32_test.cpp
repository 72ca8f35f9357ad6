// What is 32-bit by nature in the built zepho.auf: the filter table as the
// host reads it, 35 little-endian 32-bit fields at fixed byte offsets, and
// the per-frame entry called through byte 48 with the stack aligned to 4
// bytes only, as a host compiled for that may call it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/plugin/loaded_plugin.h"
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
class HostAbi32Test : public ::testing::Test {
protected:
    LoadedPlugin plugin;
    void SetUp() override {
        ASSERT_NE(plugin.module, nullptr) << "LoadLibrary(zepho.auf) failed: " << GetLastError();
        ASSERT_NE(plugin.get_filter_table, nullptr);
    }
    bool InImage(std::uint32_t address) const {
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(plugin.module);
        auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const std::uint8_t*>(dos) + dos->e_lfanew);
        auto base = reinterpret_cast<std::uintptr_t>(plugin.module);
        return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
    }
};

TEST_F(HostAbi32Test, TheTableIs35FieldsAtTheirByteOffsets) {
    FilterTable* table = plugin.get_filter_table();
    std::uint32_t field[35];
    static_assert(sizeof(field) == sizeof(FilterTable));
    std::memcpy(field, table, sizeof(field));
    EXPECT_EQ(field[0], 0x00040C00u);
    EXPECT_EQ(field[4], 1u);                    // byte 16: tracks
    EXPECT_EQ(field[9], 1u);                    // byte 36: check items
    EXPECT_EQ(field[19], std::uintptr_t(table->extra_data));
    EXPECT_EQ(field[20], 8192u);                // byte 80: extra-data size
    for (int byte : {12, 20, 24, 40, 44, 48, 64, 76, 84})
        EXPECT_TRUE(InImage(field[byte / 4])) << "byte " << byte << " points outside the module";
    for (int i = 0; i < 35; ++i) {
        const int byte = 4 * i;
        const bool set = byte == 0 || byte == 12 || byte == 16 || byte == 20 || byte == 24 || byte == 36 ||
                         byte == 40 || byte == 44 || byte == 48 || byte == 64 || byte == 76 || byte == 80 ||
                         byte == 84;
        if (!set) {
            EXPECT_EQ(field[i], 0u) << "byte " << byte;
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
