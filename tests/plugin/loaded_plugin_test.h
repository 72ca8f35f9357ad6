// The fixture of the tests of the loaded zepho.auf: the DLL loaded as a host
// loads it, and whether an address lies in its image.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "tests/plugin/loaded_plugin.h"

class LoadedPluginTest : public ::testing::Test {
protected:
    LoadedPlugin plugin;
    void SetUp() override {
        ASSERT_NE(plugin.module, nullptr) << "LoadLibrary(zepho.auf) failed: " << GetLastError();
        ASSERT_NE(plugin.get_filter_table, nullptr);
    }
    const std::uint8_t* Image() const { return reinterpret_cast<const std::uint8_t*>(plugin.module); }
    const IMAGE_NT_HEADERS* Headers() const {
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Image());
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(Image() + dos->e_lfanew);
    }
    bool InImage(std::uintptr_t address) const {
        const auto base = reinterpret_cast<std::uintptr_t>(plugin.module);
        return address >= base && address < base + Headers()->OptionalHeader.SizeOfImage;
    }
    bool InImage(const void* pointer) const { return InImage(reinterpret_cast<std::uintptr_t>(pointer)); }
};
