// The product, the 32-bit zepho.auf, read as a file on any machine: what a
// host's loader and the host itself find in it, without running it. The
// path comes from ZEPHO_AUF (the win32 build's bin/zepho.auf).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/plugin/expected_plugin.h"
#include "tests/resources/search_dialog_template.h"
#include "tests/support/pe_file.h"

namespace {
namespace expected = expected_plugin;
constexpr std::uint32_t kExecute = 0x20000000, kWrite = 0x80000000;  // section characteristics

class ZephoAufFile : public ::testing::Test {
protected:
    PeFile pe;
    void SetUp() override {
        const char* path = std::getenv("ZEPHO_AUF");
        ASSERT_NE(path, nullptr) << "ZEPHO_AUF names no file";
        const std::string error = pe.Load(path);
        ASSERT_EQ(error, "") << path << " (build the win32 build first)";
    }
    bool InSection(std::uint32_t rva, std::uint32_t flags) const {
        const PeSection* s = pe.SectionAt(rva);
        return s && (s->characteristics & flags) == flags;
    }
    std::uint32_t GetFilterTableRva() const {
        const std::vector<PeExport> exports = pe.Exports();
        return exports.size() == 1 ? exports[0].rva : 0;
    }
};

TEST_F(ZephoAufFile, IsA32BitDllForI386) {
    EXPECT_EQ(pe.machine, 0x014C);                 // IMAGE_FILE_MACHINE_I386
    EXPECT_EQ(pe.magic, 0x010B);                   // PE32, not PE32+
    EXPECT_TRUE(pe.characteristics & 0x2000);      // IMAGE_FILE_DLL
    EXPECT_TRUE(pe.characteristics & 0x0100);      // IMAGE_FILE_32BIT_MACHINE
    EXPECT_NE(pe.DirectoryRva(5), 0u) << "no base relocations: the DLL could load only at its preferred base";
}

TEST_F(ZephoAufFile, ExportsOnlyGetFilterTableAtOrdinalOne) {
    EXPECT_EQ(pe.ExportedModuleName(), expected::kModuleName);
    const std::vector<PeExport> exports = pe.Exports();
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].name, expected::kExport);
    EXPECT_EQ(exports[0].ordinal, expected::kExportOrdinal);
    EXPECT_TRUE(InSection(exports[0].rva, kExecute));
}

TEST_F(ZephoAufFile, ImportsOnlyKernelUserAndTheCRuntime) {
    const std::vector<std::string> modules = pe.ImportedModules();
    EXPECT_FALSE(modules.empty());
    for (const std::string& name : modules) EXPECT_TRUE(expected::ImportAllowed(name)) << name;
}

TEST_F(ZephoAufFile, TheDialogZephoInJapaneseIsTheOnlyResource) {
    const std::vector<PeResource> resources = pe.Resources();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_TRUE(resources[0].type == u"#5");  // RT_DIALOG
    EXPECT_TRUE(resources[0].name == u"ZEPHO");
    EXPECT_EQ(resources[0].language, 0x0411u);
    const auto bytes = pe.Bytes(resources[0].rva, resources[0].size);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(SearchDialogTemplateDifferences(bytes), std::vector<std::string>{});
}

// The filter table as the file holds it: found through GetFilterTable's own
// code, which returns its address (mov eax, imm32; ret), then read field by
// field, following each pointer into the file.
TEST_F(ZephoAufFile, FilterTableImageAndTheTextsItPointsTo) {
    const auto code = pe.Bytes(GetFilterTableRva(), 6);
    ASSERT_EQ(code.size(), 6u);
    ASSERT_TRUE(code[0] == 0xB8 && code[5] == 0xC3) << "GetFilterTable is not 'mov eax, imm32; ret'";
    const std::uint32_t table = pe.RvaOf(pe.U32(GetFilterTableRva() + 1));
    ASSERT_TRUE(InSection(table, kWrite)) << "the host writes into the table: it must lie in writable data";
    ASSERT_EQ(pe.Bytes(table, 140).size(), 140u);

    std::uint32_t field[35];
    for (int i = 0; i < 35; ++i) field[i] = pe.U32(table + 4 * i);
    auto target = [&](int byte) { return pe.RvaOf(field[byte / 4]); };

    for (const expected::FieldValue& e : expected::kValues32) EXPECT_EQ(field[e.byte / 4], e.value) << "byte " << e.byte;
    const std::set<std::uint32_t> relocated = pe.RelocatedAddresses();
    for (int byte : expected::kPointers32) {
        EXPECT_NE(target(byte), 0u) << "byte " << byte << " points outside the module";
        EXPECT_TRUE(relocated.count(table + byte)) << "byte " << byte << " is not relocated with the module";
    }
    for (int byte = 0; byte < 140; byte += 4) {
        if (expected::ZeroField32(byte)) {
            EXPECT_EQ(field[byte / 4], 0u) << "byte " << byte;
        }
    }

    // The texts, one element per array.
    const std::string name = pe.Text(target(12));
    EXPECT_EQ(name, expected::kName);
    EXPECT_EQ(pe.Text(pe.RvaOf(pe.U32(target(20)))), expected::kTrackTitle);
    EXPECT_EQ(std::int32_t(pe.U32(target(24))), expected::kTrackDefault);
    EXPECT_EQ(pe.Text(pe.RvaOf(pe.U32(target(40)))), expected::kCheckTitle);
    EXPECT_EQ(std::int32_t(pe.U32(target(44))), expected::kCheckDefault);
    const std::string information = pe.Text(target(84));
    EXPECT_EQ(information.rfind(name, 0), 0u) << information;
    EXPECT_NE(information.find(expected::kInformationHas), std::string::npos) << information;

    // The entries are code; the extra-data block is the writable gain table,
    // neutral (16384 in every column) as the file holds it.
    EXPECT_TRUE(InSection(target(48), kExecute));
    EXPECT_TRUE(InSection(target(64), kExecute));
    const std::uint32_t gains = target(76);
    ASSERT_TRUE(InSection(gains, kWrite));
    ASSERT_EQ(pe.Bytes(gains, 8192).size(), 8192u);
    for (int column = 0; column < 4096; ++column)
        ASSERT_EQ(pe.U16(gains + 2 * column), expected::kNeutralGainAtLoad) << "column " << column;
}
}  // namespace
