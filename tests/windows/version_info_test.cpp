// The version resource of Tessora.dll, read back through the version API as
// Explorer and installers read it, from the DLL a host loads. The expected
// numbers come from the text of the top-level CMakeLists.txt
// (windows/WindowsTests.cmake), not from the variables that the resource is
// configured from, and the expected strings are written here.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file the loader takes for LoadLibraryA("Tessora.dll") from here.
std::string ShippedLibraryPath() {
    HMODULE module = LoadLibraryA("Tessora.dll");
    if (module == nullptr) return std::string();
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    FreeLibrary(module);
    if (length == 0 || length == MAX_PATH) return std::string();
    return std::string(path, length);
}

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ShippedLibraryPath();
        ASSERT_FALSE(path_.empty()) << "Tessora.dll does not load";
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
        ASSERT_NE(size, 0u) << path_ << " has no version resource (error " << GetLastError() << ")";
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, data_.data()));
    }

    // The value at sub-block `query`, or null with its length 0.
    const void* Query(const char* query, UINT* length) {
        void* value = nullptr;
        *length = 0;
        if (!VerQueryValueA(data_.data(), query, &value, length)) return nullptr;
        return value;
    }

    // A string of the U.S. English, Unicode table; "<missing>" if absent.
    std::string String(const char* name) {
        std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
        UINT length = 0;
        const void* value = Query(query.c_str(), &length);
        if (value == nullptr || length == 0) return "<missing>";
        return std::string(static_cast<const char*>(value));
    }

    std::string path_;
    std::vector<char> data_;
};

TEST_F(VersionInfoTest, FixedVersionNumbersAreTheProjectVersion) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query("\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD most = (TESSORA_EXPECTED_MAJOR << 16) | TESSORA_EXPECTED_MINOR;
    const DWORD least = (TESSORA_EXPECTED_PATCH << 16) | 0;
    EXPECT_EQ(fixed->dwFileVersionMS, most);
    EXPECT_EQ(fixed->dwFileVersionLS, least);
    EXPECT_EQ(fixed->dwProductVersionMS, most);
    EXPECT_EQ(fixed->dwProductVersionLS, least);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked debug, pre-release or patched";
}

TEST_F(VersionInfoTest, TranslationNamesTheStringTable) {
    UINT length = 0;
    const auto* translation = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
}

TEST_F(VersionInfoTest, StringsNameTheProductAndItsVersion) {
    const std::string version = std::to_string(TESSORA_EXPECTED_MAJOR) + "." + std::to_string(TESSORA_EXPECTED_MINOR) +
                                "." + std::to_string(TESSORA_EXPECTED_PATCH);
    EXPECT_EQ(String("CompanyName"), "The Tessora developers");
    EXPECT_EQ(String("FileDescription"), "Tessora: Base32 and Base64 conversions (RFC 4648)");
    EXPECT_EQ(String("FileVersion"), version);
    EXPECT_EQ(String("ProductVersion"), version);
    EXPECT_EQ(String("InternalName"), "Tessora");
    EXPECT_EQ(String("ProductName"), "Tessora");
    EXPECT_EQ(String("OriginalFilename"), "Tessora.dll");
    EXPECT_EQ(String("LegalCopyright"), "Copyright (c) 2026 The Tessora developers");
}

}  // namespace
