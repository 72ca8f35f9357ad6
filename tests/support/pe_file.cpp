/*
 * Parses a PE image held entirely in memory. Load must run first: it checks the MZ and PE headers,
 * reads the optional header and its data directories, and reads the section table, refusing any of
 * them that extends past the file. Every other method reaches bytes by RVA through SectionAt and
 * Bytes. The export, import, resource and relocation readers are built on U16, U32 and Text, which
 * answer 0 or "" where the bytes do not lie in one section's file data. The loops over tables read
 * from the file have fixed caps on their counts.
 */
#include "tests/support/pe_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {
// Reads byte by byte, so the result is little-endian whatever the host's byte order.
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | std::uint32_t(Le16(p + 2)) << 16; }
}  // namespace

std::string PeFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // True when offset..offset+size fits inside the bytes read.
    auto at = [&](std::size_t offset, std::size_t size) { return offset + size <= file_.size(); };
    if (!at(0, 64) || file_[0] != 'M' || file_[1] != 'Z') return "no MZ header";
    // The DOS header's field at 0x3C gives the file offset of the 4-byte PE signature.
    const std::uint32_t pe = Le32(&file_[0x3C]);
    if (!at(pe, 24) || Le32(&file_[pe]) != 0x00004550) return "no PE signature";
    // The COFF header follows the signature: machine at 0, section count at 2, optional header
    // size at 16, characteristics at 18. The optional header starts right after it, at pe + 24.
    const std::uint8_t* coff = &file_[pe + 4];
    machine = Le16(coff);
    const std::uint16_t section_count = Le16(coff + 2);
    const std::uint16_t optional_size = Le16(coff + 16);
    characteristics = Le16(coff + 18);
    const std::size_t optional = pe + 24;
    if (!at(optional, optional_size) || optional_size < 2) return "optional header cut short";
    magic = Le16(&file_[optional]);
    // PE32 and PE32+ differ in the width of the image base and the stack and
    // heap sizes, which moves the data directories by 16 bytes.
    const bool pe32 = magic == 0x10B;
    if (!pe32 && magic != 0x20B) return "unknown optional header magic";
    // The directory count lies at 92 (PE32) or 108 (PE32+), and the minimum sizes 96 and 112 make
    // sure the count itself lies inside the header.
    const std::size_t count_at = optional + (pe32 ? 92 : 108);
    if (optional_size < (pe32 ? 96 : 112)) return "optional header cut short";
    // PE32 has a 32-bit image base at 28. PE32+ has a 64-bit one at 24, in the place where PE32
    // keeps its base of data.
    image_base = pe32 ? Le32(&file_[optional + 28])
                      : Le32(&file_[optional + 24]) | std::uint64_t(Le32(&file_[optional + 28])) << 32;
    size_of_image_ = Le32(&file_[optional + 56]);
    const std::uint32_t directory_count = Le32(&file_[count_at]);
    // Each directory takes 8 bytes. For example, 16 directories in a PE32 header need 92+4+128 =
    // 224 bytes of optional header.
    if (count_at + 4 + 8 * std::size_t(directory_count) > optional + optional_size) return "data directories cut short";
    for (std::uint32_t i = 0; i < 2 * directory_count; ++i) directories_.push_back(Le32(&file_[count_at + 4 + 4 * i]));
    // The section table follows the optional header directly, at 40 bytes per entry.
    const std::size_t table = optional + optional_size;
    if (!at(table, 40 * std::size_t(section_count))) return "section table cut short";
    for (int i = 0; i < section_count; ++i) {
        const std::uint8_t* s = &file_[table + 40 * i];
        PeSection section;
        section.name.assign(reinterpret_cast<const char*>(s), 8);
        // The name field is 8 bytes and is NUL-padded only when shorter. ".text" keeps 5
        // characters, while a name of all 8 characters has no NUL.
        section.name.resize(section.name.find('\0') == std::string::npos ? 8 : section.name.find('\0'));
        section.virtual_size = Le32(s + 8);
        section.rva = Le32(s + 12);
        section.file_size = Le32(s + 16);
        section.file_offset = Le32(s + 20);
        section.characteristics = Le32(s + 36);
        // Only the raw bytes are checked here; the virtual size may be larger than the file data.
        if (!at(section.file_offset, section.file_size)) return "section " + section.name + " lies beyond the file";
        sections.push_back(section);
    }
    return "";
}

std::uint32_t PeFile::DirectoryRva(int index) const {
    // A directory beyond the header's count reads as RVA 0, which callers take to mean there is no
    // such directory.
    return 2u * index < directories_.size() ? directories_[2 * index] : 0;
}
std::uint32_t PeFile::DirectorySize(int index) const {
    return 2u * index + 1 < directories_.size() ? directories_[2 * index + 1] : 0;
}

const PeSection* PeFile::SectionAt(std::uint32_t rva) const {
    for (const PeSection& s : sections)
        if (rva >= s.rva && rva - s.rva < std::max(s.virtual_size, s.file_size)) return &s;
    return nullptr;
}

std::span<const std::uint8_t> PeFile::Bytes(std::uint32_t rva, std::uint32_t size) const {
    const PeSection* s = SectionAt(rva);
    // Addresses in a section's virtual tail have no file bytes and give an empty span. The sum is
    // in 64 bits so that a large size cannot wrap.
    if (!s || std::uint64_t(rva - s->rva) + size > s->file_size) return {};
    return {file_.data() + s->file_offset + (rva - s->rva), size};
}

std::uint16_t PeFile::U16(std::uint32_t rva) const {
    const auto b = Bytes(rva, 2);
    return b.empty() ? 0 : Le16(b.data());
}
std::uint32_t PeFile::U32(std::uint32_t rva) const {
    const auto b = Bytes(rva, 4);
    return b.empty() ? 0 : Le32(b.data());
}

std::string PeFile::Text(std::uint32_t rva) const {
    const PeSection* s = SectionAt(rva);
    if (!s) return "";
    std::string text;
    // The scan stops at the end of the section's raw data, and a string with no NUL before that
    // point gives "".
    for (std::uint32_t i = rva - s->rva; i < s->file_size; ++i) {
        const char c = char(file_[s->file_offset + i]);
        if (c == '\0') return text;
        text += c;
    }
    return "";
}

std::uint32_t PeFile::RvaOf(std::uint64_t address) const {
    // For example, with image_base 0x10000000 the address 0x10001234 gives 0x1234. The image base
    // itself gives 0, the same answer as an address outside the image.
    if (address < image_base || address - image_base >= size_of_image_) return 0;
    return std::uint32_t(address - image_base);
}

std::string PeFile::ExportedModuleName() const {
    const std::uint32_t dir = DirectoryRva(0);
    // The export directory keeps the RVA of the module's name at offset 12.
    return dir ? Text(U32(dir + 12)) : "";
}

std::vector<PeExport> PeFile::Exports() const {
    std::vector<PeExport> exports;
    const std::uint32_t dir = DirectoryRva(0);
    if (!dir) return exports;
    // Export directory layout: ordinal base at 16, function and name counts at 20 and 24, and the
    // RVAs of the function, name and name-ordinal tables at 28, 32 and 36.
    const std::uint32_t base = U32(dir + 16), functions = U32(dir + 20), names = U32(dir + 24);
    const std::uint32_t function_table = U32(dir + 28), name_table = U32(dir + 32), ordinal_table = U32(dir + 36);
    for (std::uint32_t i = 0; i < functions && i < 65536; ++i) {
        PeExport e;
        e.ordinal = base + i;
        e.rva = U32(function_table + 4 * i);
        // The name-ordinal table holds indexes into the function table, not biased by the ordinal
        // base. The last matching name wins, and an export that no name points to keeps an empty
        // name.
        for (std::uint32_t n = 0; n < names && n < 65536; ++n)
            if (U16(ordinal_table + 2 * n) == i) e.name = Text(U32(name_table + 4 * n));
        exports.push_back(e);
    }
    return exports;
}

std::vector<std::string> PeFile::ImportedModules() const {
    std::vector<std::string> modules;
    const std::uint32_t dir = DirectoryRva(1);
    // One 20-byte descriptor per module, ended by one whose name is 0.
    for (std::uint32_t d = dir; dir && U32(d + 12) != 0 && modules.size() < 256; d += 20) modules.push_back(Text(U32(d + 12)));
    return modules;
}

std::vector<PeResource> PeFile::Resources() const {
    std::vector<PeResource> leaves;
    const std::uint32_t root = DirectoryRva(2);
    if (!root) return leaves;
    // A directory entry names its child by ordinal or, with bit 31 set, by
    // a counted UTF-16 string at that offset from the root.
    auto label = [&](std::uint32_t id) {
        std::u16string label;
        if (!(id & 0x80000000u)) {
            label.push_back(u'#');
            // An ordinal id such as 5 becomes "#5".
            for (char c : std::to_string(id)) label.push_back(char16_t(c));
            return label;
        }
        const std::uint32_t at = root + (id & 0x7FFFFFFFu);
        for (std::uint16_t i = 0, n = U16(at); i < n; ++i) label.push_back(char16_t(U16(at + 2 + 2 * i)));
        return label;
    };
    // Entries of the directory at `dir`: (id, offset of the child), the child
    // being a subdirectory when bit 31 of its offset is set.
    auto entries = [&](std::uint32_t dir) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
        // Named entries (count at 12) come before id entries (count at 14). Both kinds are read,
        // starting at offset 16, with 8 bytes each.
        const std::uint32_t count = U16(dir + 12) + U16(dir + 14);
        for (std::uint32_t i = 0; i < count && i < 1024; ++i) list.emplace_back(U32(dir + 16 + 8 * i), U32(dir + 20 + 8 * i));
        return list;
    };
    // The tree has three levels, type, name and language. A child of the wrong kind at any level
    // is skipped.
    for (auto [type, types_child] : entries(root)) {
        if (!(types_child & 0x80000000u)) continue;
        for (auto [name, names_child] : entries(root + (types_child & 0x7FFFFFFFu))) {
            if (!(names_child & 0x80000000u)) continue;
            for (auto [language, data] : entries(root + (names_child & 0x7FFFFFFFu))) {
                if (data & 0x80000000u) continue;
                // A data entry holds an image RVA, not an offset from the root, followed by the
                // size.
                PeResource leaf{label(type), label(name), language, U32(root + data), U32(root + data + 4)};
                leaves.push_back(leaf);
            }
        }
    }
    return leaves;
}

std::set<std::uint32_t> PeFile::RelocatedAddresses() const {
    std::set<std::uint32_t> patched;
    const std::uint32_t dir = DirectoryRva(5), end = dir + DirectorySize(5);
    // Blocks of (page RVA, block size, then 16-bit entries: type << 12 | offset).
    for (std::uint32_t block = dir; dir && block + 8 <= end;) {
        const std::uint32_t page = U32(block), size = U32(block + 4);
        // A block smaller than its own 8-byte header could not move the walk forward, so reading
        // stops there.
        if (size < 8) break;
        for (std::uint32_t e = block + 8; e + 2 <= block + size; e += 2) {
            const std::uint16_t entry = U16(e);
            // The type sits in the top 4 bits and the page offset in the low 12. For example, page
            // 0x2000 with entry 0x3010 patches 0x2010. Other types, such as padding, are skipped.
            if (entry >> 12 == 3 || entry >> 12 == 10) patched.insert(page + (entry & 0xFFF));  // HIGHLOW, DIR64
        }
        block += size;
    }
    return patched;
}
