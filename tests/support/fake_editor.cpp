/*
 * Fakes the host's service table by routing every slot to the FakeEditor in `current`. The free
 * functions stored in the table record the call, with its slot and whether the edit handle
 * matched, and then answer from that editor's public fields. The constructor fills all 46 slots
 * with recorders, puts the four real services over slots 0, 6, 23 and 40, and then makes itself
 * current. ServeFrame's spoiling mode swaps between two copy buffers, so the frame served before
 * is overwritten when the next one is asked for.
 */
#include "tests/support/fake_editor.h"

#include <algorithm>
#include <utility>

namespace {
// Set by the latest constructor and cleared only by the destructor of that same editor, so
// destroying an older editor afterwards leaves it alone.
FakeEditor* current = nullptr;

YcPixel* ZEPHO_CDECL FrameImage(EditHandle edit, std::int32_t frame, std::int32_t offset) {
    current->Record(0, edit, frame, offset);
    return current->ServeFrame(frame, offset);
}

std::int32_t ZEPHO_CDECL CurrentFrame(EditHandle edit) {
    current->Record(6, edit);
    return current->current_frame;
}

std::int32_t ZEPHO_CDECL FileInfo(EditHandle edit, FileInfoRecord* info) {
    current->Record(23, edit);
    info->width = current->width;
    info->height = current->height;
    return 1;
}

std::int32_t ZEPHO_CDECL SystemInfo(EditHandle edit, SystemInfoRecord* info) {
    current->Record(40, edit);
    info->flags = current->system_flags;
    info->pitch = current->pitch;
    return 1;
}

// Any other slot. The caller cleans the stack (cdecl), so taking only the
// edit handle is safe whatever the caller passed after it.
template <int kSlot>
std::int32_t ZEPHO_CDECL Unexpected(EditHandle edit) {
    current->Record(kSlot, edit);
    return 0;
}

// The fold expression stores Unexpected<n> in slot n for each n. Each slot gets its own
// instantiation, so a recorded call carries its slot number.
template <int... kSlots>
void FillUnexpected(void** slots, std::integer_sequence<int, kSlots...>) {
    ((slots[kSlots] = reinterpret_cast<void*>(&Unexpected<kSlots>)), ...);
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const HostCall& call) {
    switch (call.slot) {
        case 0: out << "frame_image(" << call.frame << ", " << call.offset << ")"; break;
        case 6: out << "current_frame()"; break;
        case 23: out << "file_info()"; break;
        case 40: out << "system_info()"; break;
        default: out << "unexpected slot " << call.slot; break;
    }
    if (!call.right_edit) out << " with a wrong edit handle";
    return out;
}

FakeEditor::FakeEditor() {
    // Slot n lies at byte n × pointer size, in the table and the 5 pointers
    // after it, so the whole run of slots is one array of pointers.
    void** slots = reinterpret_cast<void**>(&table_);
    static_assert(sizeof(Table) == 46 * sizeof(void*));
    // Every slot gets a recorder first. The four lines below then overwrite only the slots that
    // have real services.
    FillUnexpected(slots, std::make_integer_sequence<int, 46>{});
    table_.services.frame_image = FrameImage;
    table_.services.current_frame = CurrentFrame;
    table_.services.file_info = FileInfo;
    table_.services.system_info = SystemInfo;
    current = this;
}

FakeEditor::~FakeEditor() {
    if (current == this) current = nullptr;
}

void FakeEditor::Record(std::int32_t slot, EditHandle edit, std::int32_t frame, std::int32_t offset) {
    // right_edit is true only when the handle is this editor's own tag address.
    calls.push_back({slot, frame, offset, edit == this->edit()});
}

YcPixel* FakeEditor::ServeFrame(std::int32_t number, std::int32_t offset) {
    // Summed in 64 bits so that number + offset cannot overflow. For example, number 3 and offset
    // -5 give -2, which is out of range, so the answer is null.
    const std::int64_t index = std::int64_t{number} + offset;
    const bool known = index >= 0 && index < static_cast<std::int64_t>(frames.size()) && !frames[index].empty();
    if (!spoil_served_frames) return known ? frames[index].data() : nullptr;
    // The buffer not about to be written is the one served last time. It is spoiled before the
    // range check, so even a null answer spoils the frame served before it.
    std::vector<YcPixel>& previous = copies_[next_copy_ ^ 1];
    std::fill(previous.begin(), previous.end(), YcPixel{0x7777, 0x7777, 0x7777});
    if (!known) return nullptr;
    std::vector<YcPixel>& copy = copies_[next_copy_];
    next_copy_ ^= 1;
    copy = frames[index];
    return copy.data();
}

std::vector<YcPixel> MakeFrame(const std::vector<std::vector<std::int16_t>>& lumas, std::int32_t pitch,
                               std::int16_t filler) {
    if (lumas.empty()) return {};
    // Every line but the last takes a full pitch, and the last ends at its final luma. For
    // example, 3 lines at pitch 8 with 5 lumas on the last give 2×8+5 = 21 pixels.
    const std::size_t size = (lumas.size() - 1) * pitch + lumas.back().size();
    std::vector<YcPixel> frame(size, YcPixel{filler, filler, filler});
    for (std::size_t y = 0; y < lumas.size(); ++y)
        for (std::size_t x = 0; x < lumas[y].size(); ++x) frame[y * pitch + x].y = lumas[y][x];
    return frame;
}
