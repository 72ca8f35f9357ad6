// The search dialog template as the built zepho.auf holds it, loaded as a
// resource: the only one, and byte for byte the search dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/resources/search_dialog_template.h"

namespace {
// Loads the DLL as a data file, so its resources can be read without running its entry point or
// binding its imports, and frees it after each test.
class DialogTemplateTest : public ::testing::Test {
protected:
    HMODULE module = nullptr;
    void SetUp() override {
        module = LoadLibraryExA("zepho.auf", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(module); }
};

// Records each type; an integer type becomes "#" plus its decimal value, so RT_DIALOG reads "#5",
// and returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR out) {
    reinterpret_cast<std::vector<std::string>*>(out)->push_back(
        IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(type)) : std::string(type));
    return TRUE;
}
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
    reinterpret_cast<std::vector<std::string>*>(out)->push_back(
        IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : std::string(name));
    return TRUE;
}
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
    reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
    return TRUE;
}

// Narrows step by step, from all types to dialog names to the languages of ZEPHO, and each vector
// must hold exactly one entry; the enumerators' return values go unchecked, so a missing resource
// shows up as an empty vector.
TEST_F(DialogTemplateTest, TheDialogZephoIsTheOnlyResource) {
    std::vector<std::string> types, names;
    std::vector<WORD> languages;
    EnumResourceTypesA(module, CollectType, reinterpret_cast<LONG_PTR>(&types));
    EnumResourceNamesA(module, RT_DIALOG, CollectName, reinterpret_cast<LONG_PTR>(&names));
    EnumResourceLanguagesA(module, RT_DIALOG, "ZEPHO", CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(types, std::vector<std::string>{"#5"});
    EXPECT_EQ(names, std::vector<std::string>{"ZEPHO"});
    EXPECT_EQ(languages, std::vector<WORD>{0x0411});
}

TEST_F(DialogTemplateTest, HeaderAndControlsHoldTheirExactValues) {
    // MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT) is 0x0411: sublanguage 1 shifted left by 10 gives
    // 0x0400, plus language 0x11.
    HRSRC found = FindResourceExA(module, RT_DIALOG, "ZEPHO", MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SearchDialogTemplateDifferences({bytes, SizeofResource(module, found)}), std::vector<std::string>{});
}
}  // namespace
