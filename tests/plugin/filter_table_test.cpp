// The built zepho.auf loaded as a host loads it: its export, its table before
// the host writes anything, its imports, and the per-frame entry called
// through the table. In both Windows builds; what is 32-bit by nature (the
// 140-byte layout, calls on a stack aligned to 4 bytes) is in
// host_abi32_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/plugin/expected_plugin.h"
#include "tests/plugin/loaded_plugin_test.h"
#include "tests/plugin/process_frame_check.h"

namespace {
namespace expected = expected_plugin;

std::string Bytes(const char* text) { return text ? std::string(text) : std::string("(null)"); }

class PluginTest : public LoadedPluginTest {
protected:
    const IMAGE_DATA_DIRECTORY& Directory(int index) const { return Headers()->OptionalHeader.DataDirectory[index]; }
};

TEST_F(PluginTest, TableReadsAsTheHostExpectsBeforeTheHostWrites) {
    FilterTable* table = plugin.get_filter_table();
    EXPECT_EQ(plugin.get_filter_table(), table);
    ASSERT_TRUE(InImage(table));

    // Field by field, by name: the 32-bit test checks the same at its bytes.
    EXPECT_EQ(table->flags, expected::kFlags);
    EXPECT_EQ(table->track_count, expected::kTrackCount);
    EXPECT_EQ(table->check_count, expected::kCheckCount);
    EXPECT_EQ(table->extra_data_size, expected::kExtraDataSize);
    for (const void* p : {static_cast<const void*>(table->name), static_cast<const void*>(table->track_titles),
                          static_cast<const void*>(table->track_defaults), static_cast<const void*>(table->check_titles),
                          static_cast<const void*>(table->check_defaults), reinterpret_cast<const void*>(table->process_frame),
                          reinterpret_cast<const void*>(table->window_proc), static_cast<const void*>(table->extra_data),
                          static_cast<const void*>(table->information)})
        EXPECT_TRUE(InImage(p)) << p << " points outside the module";
    EXPECT_EQ(table->track_values, nullptr);
    EXPECT_EQ(table->services, nullptr);
    EXPECT_EQ(table->instance, nullptr);

    // The texts, one element per array.
    EXPECT_EQ(Bytes(table->name), expected::kName);
    EXPECT_EQ(Bytes(table->track_titles[0]), expected::kTrackTitle);
    EXPECT_EQ(table->track_defaults[0], expected::kTrackDefault);
    EXPECT_EQ(Bytes(table->check_titles[0]), expected::kCheckTitle);
    EXPECT_EQ(table->check_defaults[0], expected::kCheckDefault);
    const std::string info = Bytes(table->information);
    EXPECT_EQ(info.rfind(Bytes(table->name), 0), 0u) << info;  // starts with the display name
    EXPECT_NE(info.find(expected::kInformationHas), std::string::npos) << info;
    EXPECT_NE(info.find("zepho"), std::string::npos) << info;

    // The extra-data block is the gain table, neutral from load on.
    auto* gains = static_cast<const std::int16_t*>(table->extra_data);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(gains[i], expected::kNeutralGainAtLoad) << "column " << i;
}

TEST_F(PluginTest, GetFilterTableIsTheOnlyExportAtOrdinalOne) {
    EXPECT_EQ(GetProcAddress(plugin.module, MAKEINTRESOURCEA(expected::kExportOrdinal)),
              GetProcAddress(plugin.module, expected::kExport));
    const IMAGE_DATA_DIRECTORY& dir = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(Image() + dir.VirtualAddress);
    EXPECT_EQ(exports->Base, expected::kExportOrdinal);
    EXPECT_EQ(exports->NumberOfFunctions, 1u);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    auto* names = reinterpret_cast<const std::uint32_t*>(Image() + exports->AddressOfNames);
    EXPECT_STREQ(reinterpret_cast<const char*>(Image() + names[0]), expected::kExport);
    EXPECT_STREQ(reinterpret_cast<const char*>(Image() + exports->Name), expected::kModuleName);
}

TEST_F(PluginTest, ImportsOnlyKernelUserAndTheCRuntime) {
    const IMAGE_DATA_DIRECTORY& dir = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(Image() + dir.VirtualAddress);
    std::vector<std::string> dlls;
    for (; import->Name != 0; ++import) dlls.push_back(reinterpret_cast<const char*>(Image() + import->Name));
    EXPECT_FALSE(dlls.empty());
    for (const std::string& name : dlls) EXPECT_TRUE(expected::ImportAllowed(name)) << name;
}

// The frame correction reached through byte 48, against the reference, with
// gains the host writes into the extra-data block.
TEST_F(PluginTest, ProcessFrameThroughTheTableMatchesTheReference) {
    EXPECT_TRUE(ProcessFrameMatchesReference(plugin.get_filter_table(), [](FilterTable* table, ProcessingRecord* record) {
        return table->process_frame(table, record);
    }));
}
}  // namespace
