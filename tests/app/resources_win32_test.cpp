// The resources as the built exe carries them: the settings dialog with its
// Japanese texts as UTF-16, the icon group, the version block and the
// manifest. The exe is opened as a data file, as any resource reader would.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/ToolExe_win32.h"

namespace {

// MAKELANGID gives 0x0411 here, the same language number that the version block test expects first
// in its translation pair.
const WORD japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// Reads a dialog template word by word.
class TemplateReader {
public:
    explicit TemplateReader(const void* data) : at(static_cast<const WORD*>(data)) {}
    WORD word() { return *at++; }
    DWORD dword()
    {
        // The low word is stored first. It is read in a statement of its own because the operands
        // of | may be evaluated in either order, which could swap the halves.
        DWORD low = word();
        return low | DWORD(word()) << 16;
    }
    short signedWord() { return static_cast<short>(word()); }
    std::u16string text()
    {
        std::u16string s;
        // The closing zero is consumed too, so the position ends on the next field; an empty
        // string takes one word.
        while (WORD w = word())
            s += char16_t(w);
        return s;
    }
    // A name or ordinal field: 0xFFFF and a number, or a string.
    std::u16string nameOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        // A field that is absent is a single zero word: it takes the string path and yields an
        // empty text with ordinal 0. A numbered field yields an empty text as well, so only the
        // ordinal tells the two apart.
        if (*at == 0xFFFF) {
            ++at;
            *ordinal = word();
            return u"";
        }
        return text();
    }
    void alignToDword()
    {
        // Reads go in whole words, so at most one word of padding is skipped. The address is
        // tested, not the offset in the template, which is the same thing only while the template
        // itself starts on a DWORD boundary.
        if (reinterpret_cast<UINT_PTR>(at) & 2)
            ++at;
    }

private:
    const WORD* at;
};

// One control of the template. A class given by number leaves className empty and sets classAtom;
// one given by name leaves classAtom 0.
struct Item {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    WORD id;
    std::u16string className;
    WORD classAtom;
    std::u16string text;
};

class ToolResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opened as a data file, the exe is mapped without its entry point being run or its
        // imports resolved.
        module = LoadLibraryExA(toolExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << toolExePath();
    }
    void TearDown() override
    {
        // TearDown also runs after the assertion in SetUp has failed, when there is no module to
        // free.
        if (module)
            FreeLibrary(module);
    }
    // Returns a pointer into the mapped module, valid until TearDown frees it. When the resource
    // is missing the result is null and size is left untouched, which is why callers set it to 0
    // first.
    const void* load(LPCSTR type, LPCSTR name, DWORD* size)
    {
        HRSRC found = FindResourceExA(module, type, name, japanese);
        if (!found)
            return nullptr;
        *size = SizeofResource(module, found);
        return LockResource(LoadResource(module, found));
    }
    HMODULE module = nullptr;
};

TEST_F(ToolResources, SettingsDialogTemplate)
{
    DWORD size = 0;
    const void* data = load(RT_DIALOG, MAKEINTRESOURCEA(101), &size);
    ASSERT_NE(data, nullptr) << "no Japanese dialog 101";
    TemplateReader r(data);
    // An extended template begins with the words 1 and 0xFFFF where a plain one has its style. Its
    // header is laid out differently, so reading on would compare the wrong fields.
    ASSERT_NE(*static_cast<const WORD*>(data) | *(static_cast<const WORD*>(data) + 1) << 16,
              0xFFFF0001u)
        << "an extended template";
    EXPECT_EQ(r.dword(), DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(r.dword(), 0u) << "extended style";
    // The count stands before the position and size, so it is kept here and checked once the
    // header has been read.
    const WORD count = r.word();
    EXPECT_EQ(r.signedWord(), 0);
    EXPECT_EQ(r.signedWord(), 0);
    EXPECT_EQ(r.signedWord(), 255);
    EXPECT_EQ(r.signedWord(), 51);
    WORD ordinal;
    EXPECT_EQ(r.nameOrOrdinal(&ordinal), u"") << "menu";
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(r.nameOrOrdinal(&ordinal), u"") << "class";
    EXPECT_EQ(ordinal, 0);
    EXPECT_EQ(r.text(), u"Quenwick 半角スペース挿入の設定");
    // Point size and font name are present only because the style has DS_SETFONT; without it these
    // reads would already eat into the first item.
    EXPECT_EQ(r.word(), 9) << "point size";
    EXPECT_EQ(r.text(), u"ＭＳ Ｐゴシック");

    // Fatal on purpose: the comparison below indexes the four expected entries by the number of
    // items read.
    ASSERT_EQ(count, 4);
    std::vector<Item> items;
    for (WORD i = 0; i < count; ++i) {
        // Items start on DWORD boundaries but their texts vary in length. The OK button, with its
        // class as a number, takes 18 bytes of fixed fields, 4 of class, 6 of text and 2 of
        // creation data size: 30, so one word of padding follows.
        r.alignToDword();
        Item item;
        item.style = r.dword();
        item.exStyle = r.dword();
        item.x = r.signedWord();
        item.y = r.signedWord();
        item.cx = r.signedWord();
        item.cy = r.signedWord();
        item.id = r.word();
        item.className = r.nameOrOrdinal(&item.classAtom);
        WORD textOrdinal;
        item.text = r.nameOrOrdinal(&textOrdinal);
        // The size of the creation data. The reader does not skip such data, so with a nonzero
        // size the items after this one would be misread.
        WORD extra = r.word();
        EXPECT_EQ(extra, 0) << "creation data of item " << i;
        items.push_back(item);
    }
    const Item expected[] = {
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 197, 7, 50, 14, IDOK, u"", 0x80, u"OK"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 197, 28, 50, 14, IDCANCEL, u"", 0x80, u"ｷｬﾝｾﾙ"},
        {WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 7, 7, 182, 30, 0xFFFF, u"", 0x80, u"処理オプション"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 21, 170, 9, 1003, u"", 0x80,
         u"クォーテーションで囲まれていない範囲も処理する(&O)"},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& got = items[i];
        const Item& want = expected[i];
        EXPECT_EQ(got.style, want.style) << "item " << i;
        EXPECT_EQ(got.exStyle, want.exStyle) << "item " << i;
        EXPECT_EQ(got.x, want.x) << "item " << i;
        EXPECT_EQ(got.y, want.y) << "item " << i;
        EXPECT_EQ(got.cx, want.cx) << "item " << i;
        EXPECT_EQ(got.cy, want.cy) << "item " << i;
        EXPECT_EQ(got.id, want.id) << "item " << i;
        // The button class, by its predefined atom or by name.
        EXPECT_TRUE(got.classAtom == 0x80 || got.className == u"BUTTON" || got.className == u"Button")
            << "item " << i;
        EXPECT_EQ(got.text, want.text) << "item " << i;
    }
}

TEST_F(ToolResources, IconGroupHasTheFourImages)
{
    DWORD size = 0;
    const BYTE* data = static_cast<const BYTE*>(load(RT_GROUP_ICON, MAKEINTRESOURCEA(102), &size));
    ASSERT_NE(data, nullptr);
    ASSERT_GE(size, 6u);
    const WORD* head = reinterpret_cast<const WORD*>(data);
    EXPECT_EQ(head[1], 1) << "icon type";
    ASSERT_EQ(head[2], 4);
    // A header of three words, then 14 bytes for each image: 6 + 4 * 14 = 62 bytes must be there
    // before the loop reads them.
    ASSERT_GE(size, 6u + 4 * 14);
    std::vector<std::pair<int, int>> got;  // size, bits per pixel
    for (int i = 0; i < 4; ++i) {
        const BYTE* entry = data + 6 + 14 * i;
        const int width = entry[0];
        // Two bytes, low one first: 8 and 0 give 8 bits per pixel.
        const int bits = entry[6] | entry[7] << 8;
        EXPECT_EQ(entry[1], width) << "square image";
        got.emplace_back(width, bits);
        // Each image is there and loads as an icon of its size.
        const WORD id = WORD(entry[12] | entry[13] << 8);
        HRSRC image = FindResourceExA(module, RT_ICON, MAKEINTRESOURCEA(id), japanese);
        ASSERT_NE(image, nullptr) << "image " << id;
        HICON icon = CreateIconFromResourceEx(
            static_cast<PBYTE>(LockResource(LoadResource(module, image))),
            SizeofResource(module, image), TRUE, 0x00030000, width, width, 0);
        EXPECT_NE(icon, nullptr) << "image " << id;
        if (icon)
            DestroyIcon(icon);
    }
    // Sorted by width and then by depth, so the order of the images inside the group does not
    // matter.
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<int, int>> want = {{16, 4}, {16, 8}, {32, 4}, {32, 8}};
    EXPECT_EQ(got, want);
}

std::u16string versionString(const std::vector<BYTE>& block, const wchar_t* name)
{
    // The block name joins language 0x0411 and code page 0x04b0, which is 1200: the pair the
    // translation entry is checked for below.
    std::wstring query = L"\\StringFileInfo\\041104b0\\";
    query += name;
    void* value = nullptr;
    UINT length = 0;
    // A missing string comes back as a visible marker, so the comparison fails with a readable
    // message.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value)
        return u"(missing)";
    return std::u16string(static_cast<const char16_t*>(value));
}

TEST(ToolVersion, VersionBlock)
{
    const std::string path = toolExePath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    EXPECT_EQ(versionString(block, L"FileVersion"), u"0.04");
    EXPECT_EQ(versionString(block, L"ProductVersion"), u"0.04");
    EXPECT_EQ(versionString(block, L"FileDescription"),
              u"Quenwick - \\ を含む 2 バイト文字に \\ 文字付与");
    EXPECT_EQ(versionString(block, L"ProductName"), u"Quenwick");

    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes: one translation is two words, language and code page.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 1200);

    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major number and the low word the minor one, so this is 0 and 4, in
    // line with the text 0.04.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000004u);
    // The tool runs on the Windows 95 family too, not on NT alone.
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS__WINDOWS32));
}

TEST_F(ToolResources, ManifestAsksForCommonControls6)
{
    // FindResourceA takes the name before the type, the reverse of FindResourceExA above. No
    // language is given, so the manifest need not be stored as Japanese.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // Resource data carries no closing zero, so the length has to come from the resource itself.
    const std::string manifest(data, SizeofResource(module, found));
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                             "processorArchitecture=\"x86\"", "publicKeyToken=\"6595b64144ccf1df\"",
                             "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

} // namespace
