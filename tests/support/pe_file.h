// A Windows module read as a file, the way a loader reads it: headers,
// sections, data directories, exports, imports, resources and base
// relocations, all addressed by relative virtual address (RVA). Portable, so
// the native build can check the 32-bit zepho.auf without running it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

struct PeSection {
    std::string name;
    std::uint32_t rva = 0, virtual_size = 0, file_offset = 0, file_size = 0, characteristics = 0;
};

struct PeExport {
    std::string name;
    std::uint32_t ordinal = 0, rva = 0;
};

// One leaf of the resource tree: type, name and language, and its bytes.
// Ordinals read "#n"; names are UTF-16 as the tree stores them.
struct PeResource {
    std::u16string type, name;
    std::uint32_t language = 0;
    std::uint32_t rva = 0, size = 0;
};

class PeFile {
public:
    // Reads and checks the headers; "" on success, else what is wrong.
    std::string Load(const std::string& path);

    std::uint16_t machine = 0, characteristics = 0, magic = 0;
    std::uint64_t image_base = 0;
    std::vector<PeSection> sections;

    // Directory `index` (0 export, 1 import, 2 resource, 5 base relocation).
    std::uint32_t DirectoryRva(int index) const;
    std::uint32_t DirectorySize(int index) const;

    const PeSection* SectionAt(std::uint32_t rva) const;
    // `size` bytes at `rva`, or an empty span when they do not all lie in
    // one section's bytes in the file.
    std::span<const std::uint8_t> Bytes(std::uint32_t rva, std::uint32_t size) const;
    std::uint16_t U16(std::uint32_t rva) const;
    std::uint32_t U32(std::uint32_t rva) const;
    std::string Text(std::uint32_t rva) const;  // NUL-terminated; "" when unreadable
    // An absolute address as the file holds it (built for image_base) to an
    // RVA; 0 when it lies outside the image.
    std::uint32_t RvaOf(std::uint64_t address) const;

    std::string ExportedModuleName() const;
    std::vector<PeExport> Exports() const;
    std::vector<std::string> ImportedModules() const;
    std::vector<PeResource> Resources() const;
    // The RVAs of every 32-bit address that the base relocations patch.
    std::set<std::uint32_t> RelocatedAddresses() const;

private:
    std::vector<std::uint8_t> file_;
    std::vector<std::uint32_t> directories_;  // RVA, size, RVA, size, ...
    std::uint32_t size_of_image_ = 0;
};
