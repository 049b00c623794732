// Draws the README's pictures of the Windows window: trovik.exe runs as in
// the tests, and what the screen shows of each window is saved as PNG.
//   window_screenshots.exe FOLDER
// writes windows-configuration1.png, windows-configuration2.png,
// windows-about.png, windows-progress.png, and started without a template,
// windows-template-missing.png, windows-read-details.png and
// windows-blank-chip-read.png there.
// scripts/screenshots-windows.sh runs it under Wine.

#include <objbase.h>
#include <wincodec.h>

#include "support/win32.h"  // before any header that says ReplaceFile

#include <filesystem>
#include <string>

#include "image/hex_image.h"
#include "image/image_words.h"
#include "image/settings_block.h"
#include "platform/file_access.h"
#include "resources/resource.h"
#include "ui/window_driver_win32.h"

using namespace trovik::testing;

namespace {

fs::path outputFolder;

// Holds a COM pointer and releases it.
template <typename T>
class Com {
public:
    ~Com() {
        if (m_p != nullptr) m_p->Release();
    }
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p = nullptr;
};

// The window as the screen shows it, frame and caption included, once it
// has painted.
::testing::AssertionResult SaveWindow(HWND window, const std::wstring& name) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RECT r{};
    if (!::GetWindowRect(window, &r)) return ::testing::AssertionFailure() << "no window for " << Utf8Of(name);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);

    const std::wstring path = (outputFolder / name).wstring();
    Com<IWICImagingFactory> factory;
    Com<IWICBitmap> image;
    Com<IWICStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(result)) result = factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &image);
    if (SUCCEEDED(result)) result = factory->CreateStream(&stream);
    if (SUCCEEDED(result)) result = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(result)) result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(result)) result = encoder->Initialize(stream.operator->(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(result)) result = frame->Initialize(nullptr);
    if (SUCCEEDED(result)) result = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
    if (SUCCEEDED(result)) result = frame->WriteSource(image.operator->(), nullptr);
    if (SUCCEEDED(result)) result = frame->Commit();
    if (SUCCEEDED(result)) result = encoder->Commit();
    ::DeleteObject(bitmap);
    if (FAILED(result))
        return ::testing::AssertionFailure() << Utf8Of(name) << ": not saved, error 0x" << std::hex
                                             << static_cast<unsigned long>(result);
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Screenshots, ConfigurationsAndAbout) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    EXPECT_TRUE(SaveWindow(trovik.Main(), L"windows-configuration1.png"));

    trovik.Click(IDC_CONFIGURATION2, [&] { return ::IsWindowVisible(trovik.Control(IDC_CALLSIGN2)) != FALSE; });
    EXPECT_TRUE(SaveWindow(trovik.Main(), L"windows-configuration2.png"));

    ::PostMessageW(trovik.Main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    const HWND about = trovik.WaitForWindow(L"About Trovik", trovik.Main());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(SaveWindow(about, L"windows-about.png"));
    trovik.Key(VK_RETURN, 0, ::GetDlgItem(about, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(about); }));
}

// On a slow USB adapter, so that the box says how long is left.
TEST(Screenshots, ProgressBox) {
    Folder folder;
    Trovik trovik(folder.Path(), "sim:usb=cached,realtime");
    ASSERT_NE(trovik.Main(), nullptr);
    trovik.Key(VK_RETURN);
    const HWND progress = trovik.WaitForProgressBox();
    ASSERT_NE(progress, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // some way into the run
    EXPECT_TRUE(SaveWindow(progress, L"windows-progress.png"));
    trovik.Key(VK_ESCAPE, 0, progress);
    EXPECT_TRUE(trovik.Answer(trovik.WaitForMessageBox()));
}

// The message box the window shows after `command` (a menu item or a
// button's id).
void SaveMessageAfter(Trovik& trovik, UINT message, int command, const wchar_t* name) {
    ::PostMessageW(message == WM_SYSCOMMAND ? trovik.Main() : trovik.Control(command), message,
                   message == WM_SYSCOMMAND ? command : 0, 0);
    const Trovik::Box box = trovik.WaitForMessageBox();
    ASSERT_NE(box.window, nullptr) << Utf8Of(name);
    EXPECT_TRUE(SaveWindow(box.window, name));
    EXPECT_TRUE(trovik.Answer(box));
}

// Started in a folder without TROVIK.HEX, on a tracker whose settings
// were erased: the message that says what to do, and the read's notes in
// the box's details. Then a blank chip.
TEST(Screenshots, WithoutATemplate) {
    Folder folder;
    trovik::SystemFileAccess files;
    const trovik::HexImageRead firmware =
        trovik::ReadHexImage(files, (folder / "TROVIK.HEX").string(), trovik::ImageRole::Template);
    ASSERT_TRUE(firmware.image.has_value()) << firmware.error;
    trovik::ChipContents chip;
    chip.words = trovik::BuildWordTable(*firmware.image);
    for (std::size_t word = trovik::kBlockFirstWord; word <= trovik::kBlockLastWord; ++word) chip.words[word] = 0x3FFF;
    chip.deviceId = 0x0560;
    chip.configurationWord = 0x3FF2;
    ASSERT_FALSE(files.ReplaceFile((folder / "ERASED.HEX").string(), trovik::ImageFromChip(chip).View()).failure);
    fs::remove(folder / "TROVIK.HEX");
    {
        Trovik trovik(folder.Path(), "sim:image=ERASED.HEX");
        ASSERT_NE(trovik.Main(), nullptr);
        SaveMessageAfter(trovik, BM_CLICK, IDC_CREATE_HEX_FILE, L"windows-template-missing.png");
        SaveMessageAfter(trovik, WM_SYSCOMMAND, IDM_READPIC, L"windows-read-details.png");
    }
    Trovik trovik(folder.Path(), "sim");
    ASSERT_NE(trovik.Main(), nullptr);
    SaveMessageAfter(trovik, WM_SYSCOMMAND, IDM_READPIC, L"windows-blank-chip-read.png");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshots FOLDER\n");
        return 2;
    }
    outputFolder = argv[1];
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
