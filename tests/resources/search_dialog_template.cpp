/*
 * Checks a dialog template's bytes against the expected search dialog and returns one message per
 * difference, so an empty vector means a match. TemplateReader walks the bytes strictly in order
 * and never reads past their end, but it records an overrun instead of stopping.
 * SearchDialogTemplateDifferences reads the header fields, then each control in turn, and compares
 * each control with kControls by position. It ends by checking that the data ran out neither too
 * early nor with more than padding left over.
 */
#include "tests/resources/search_dialog_template.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {
// A reader over a classic DLGTEMPLATE: little-endian words, UTF-16 texts,
// and name-or-ordinal fields (0xFFFF then the ordinal, or a text).
class TemplateReader {
public:
    explicit TemplateReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Past the end, Peek yields 0 and overrun_ is set, but pos_ still advances, so callers carry
    // on and the overrun is reported once at the end.
    std::uint16_t Word() {
        std::uint16_t w = Peek();
        if (pos_ + 2 > bytes_.size()) overrun_ = true;
        pos_ += 2;
        return w;
    }
    std::uint32_t Dword() {
        const std::uint32_t low = Word();
        return low | std::uint32_t{Word()} << 16;
    }
    // Reads UTF-16 units up to a 0 terminator, which it consumes; a text cut off by the end of the
    // data stops there because Word then returns 0.
    std::u16string Text() {
        std::u16string text;
        for (std::uint16_t c; (c = Word()) != 0 && !overrun_;) text += char16_t(c);
        return text;
    }
    // A text, or "#n" for an ordinal.
    std::u16string NameOrOrdinal() {
        if (Peek() != 0xFFFF) return Text();
        Word();
        std::u16string ordinal = u"#";
        for (char c : std::to_string(Word())) ordinal += char16_t(c);
        return ordinal;
    }
    // Rounds up to a multiple of 4, so 22 becomes 24, because each control starts on such a
    // boundary; padding past the end is flagged by the next Word, not here.
    void AlignToDword() { pos_ = (pos_ + 3) & ~std::size_t{3}; }
    std::size_t Position() const { return pos_; }
    bool Overrun() const { return overrun_; }

private:
    std::uint16_t Peek() const {
        std::uint16_t w = 0;
        if (pos_ + 2 <= bytes_.size()) w = std::uint16_t(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        return w;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

struct Control {
    std::uint32_t style, ex_style;
    std::int16_t x, y, cx, cy;
    std::uint16_t id;
    std::u16string class_name, text;
    // The word that follows the text; every expected control has 0 here.
    std::uint16_t creation_data;
};

bool operator==(const Control& a, const Control& b) {
    return a.style == b.style && a.ex_style == b.ex_style && a.x == b.x && a.y == b.y && a.cx == b.cx &&
           a.cy == b.cy && a.id == b.id && a.class_name == b.class_name && a.text == b.text &&
           a.creation_data == b.creation_data;
}

std::string Ascii(const std::u16string& text) {
    std::string ascii;
    // Non-ASCII characters become '?', so Describe shows Japanese texts as runs of '?' and the
    // messages stay ASCII.
    for (char16_t ch : text) ascii += ch < 128 ? char(ch) : '?';
    return ascii;
}

std::string Describe(const Control& c) {
    char line[160];
    std::snprintf(line, sizeof line, "id %u style %08x ex %08x at %d,%d size %d,%d text '%s' data %u", c.id,
                  unsigned(c.style), unsigned(c.ex_style), c.x, c.y, c.cx, c.cy, Ascii(c.text).c_str(),
                  c.creation_data);
    return line;
}

constexpr std::uint32_t kDialog = 0x90C800C4;  // WS_POPUP|WS_VISIBLE|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_SETFONT|DS_3DLOOK
constexpr std::uint32_t kButton = 0x50010300;  // WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_PUSHBUTTON|BS_CENTER
constexpr std::uint32_t kLabel = 0x50000000;   // WS_CHILD|WS_VISIBLE|SS_LEFT
constexpr std::uint32_t kField = 0x50810000;   // WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_LEFT

// Listed in template order: ordinals #128, #129 and #130 are the button, edit and static classes,
// and the labels carry id 0xFFFF.
const Control kControls[] = {
    {kButton, 0, 8, 64, 52, 14, 1, u"#128", u"OK", 0},
    {kButton, 0, 68, 64, 52, 14, 2, u"#128", u"ｷｬﾝｾﾙ", 0},
    {kLabel, 0, 12, 12, 48, 12, 0xFFFF, u"#130", u"検索開始ライン", 0},
    {kField, 0, 64, 10, 52, 12, 32000, u"#129", u"", 0},
    {kLabel, 0, 12, 28, 48, 8, 0xFFFF, u"#130", u"検索終了ライン", 0},
    {kField, 0, 64, 26, 52, 12, 32001, u"#129", u"", 0},
    {kLabel, 0, 12, 44, 48, 8, 0xFFFF, u"#130", u"検索フレーム数", 0},
    {kField, 0, 64, 42, 52, 12, 32002, u"#129", u"", 0},
};
}  // namespace

std::vector<std::string> SearchDialogTemplateDifferences(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> differences;
    auto expect = [&](bool same, const std::string& what) {
        if (!same) differences.push_back(what);
    };
    TemplateReader r(bytes);

    // Classic form: an extended template would start with 1, 0xFFFF.
    const std::uint32_t style = r.Dword();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", unsigned(style));
    expect(style == kDialog, std::string("dialog style ") + hex + ", not 90c800c4");
    expect(r.Dword() == 0, "dialog extended style is not 0");
    const std::uint16_t count = r.Word();
    expect(count == 8, "the dialog has " + std::to_string(count) + " controls, not 8");
    const std::uint16_t x = r.Word(), y = r.Word(), cx = r.Word(), cy = r.Word();
    expect(x == 0 && y == 0 && cx == 128 && cy == 88,
           "dialog at " + std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(cx) + "," +
               std::to_string(cy) + ", not 0,0 size 128,88");
    expect(r.NameOrOrdinal().empty(), "the dialog names a menu");
    expect(r.NameOrOrdinal().empty(), "the dialog names a window class");
    expect(r.Text() == u"ゼフォの検索", "the caption is not ゼフォの検索");
    // Read unconditionally: the font size and face follow the caption only because the expected
    // style carries DS_SETFONT.
    expect(r.Word() == 9, "the font size is not 9 points");
    expect(r.Text() == u"ＭＳ Ｐゴシック", "the font is not ＭＳ Ｐゴシック");

    // Compares at most min(count, 8) controls; a wrong count was already reported above, and any
    // extra controls surface below as trailing bytes.
    for (std::size_t i = 0; i < count && i < std::size(kControls); ++i) {
        r.AlignToDword();
        Control c{};
        c.style = r.Dword();
        c.ex_style = r.Dword();
        c.x = std::int16_t(r.Word());
        c.y = std::int16_t(r.Word());
        c.cx = std::int16_t(r.Word());
        c.cy = std::int16_t(r.Word());
        c.id = r.Word();
        c.class_name = r.NameOrOrdinal();
        c.text = r.NameOrOrdinal();
        c.creation_data = r.Word();
        expect(c == kControls[i], "control " + std::to_string(i + 1) + ": " + Describe(c) + "; wanted " +
                                      Describe(kControls[i]));
    }
    // Up to 3 bytes may remain as padding to a DWORD; an overrun means the data ended inside the
    // last control that was read.
    expect(!r.Overrun(), "the template ends inside its last control");
    expect(bytes.size() - r.Position() <= 3,
           std::to_string(bytes.size() - r.Position()) + " bytes after the last control");
    return differences;
}
