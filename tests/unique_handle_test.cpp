// The handle types: each really gives its handle back once, at the end of its scope, and not at all
// once moved away or released; a selected object is put back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/unique_handle.h"
#include "tests/support/harness.h"

namespace {

class UniqueHandle : public ::testing::Test {
  protected:
    void SetUp() override
    {
        EnterTestDirectory("unique_handle");
        DeleteFileA(kName);
    }
    void TearDown() override { DeleteFileA(kName); }

    // No sharing: while one handle is open, no other opening succeeds.
    static HANDLE OpenAlone()
    {
        return CreateFileA(kName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    static bool HeldOpen()
    {
        HANDLE again = OpenAlone();
        if (again == INVALID_HANDLE_VALUE)
            return true;
        CloseHandle(again);
        return false;
    }
    static bool StillWrites(HANDLE file)
    {
        DWORD written = 0;
        return WriteFile(file, "x", 1, &written, nullptr) && written == 1;
    }

    static constexpr const char *kName = "handle.tmp";
};

TEST_F(UniqueHandle, FileIsClosedAtTheEndOfItsScopeSoItCanBeDeleted)
{
    {
        unique_hfile file(OpenAlone());
        ASSERT_TRUE(file);
        EXPECT_TRUE(HeldOpen());
    }
    EXPECT_FALSE(HeldOpen());
    EXPECT_TRUE(DeleteFileA(kName)) << GetLastError();
}

TEST_F(UniqueHandle, FailedOpeningHoldsNothing)
{
    unique_hfile none(CreateFileA("no such folder\\x.tmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(none) << "INVALID_HANDLE_VALUE is no file";
    unique_handle empty;
    EXPECT_FALSE(empty) << "null is no kernel handle";
}

TEST_F(UniqueHandle, MovedFromHandleDoesNotCloseTheOneMovedOn)
{
    unique_hfile moved;
    {
        unique_hfile first(OpenAlone());
        ASSERT_TRUE(first);
        moved = std::move(first);
        EXPECT_FALSE(first);
        unique_hfile second(std::move(moved));
        moved = std::move(second);
    }  // first and second end here, both moved from
    ASSERT_TRUE(moved);
    EXPECT_TRUE(StillWrites(moved.get())) << "a moved-from handle closed it";
    EXPECT_TRUE(HeldOpen());
    moved.reset();
    EXPECT_FALSE(moved);
    EXPECT_FALSE(HeldOpen());
}

TEST_F(UniqueHandle, ResetClosesTheOldHandleAndReleaseClosesNone)
{
    unique_hfile file(OpenAlone());
    ASSERT_TRUE(file);
    file.reset(CreateFileA("other.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    EXPECT_FALSE(HeldOpen()) << "the old handle went as the new one came";
    file.reset();

    HANDLE raw = INVALID_HANDLE_VALUE;
    {
        unique_hfile handed(OpenAlone());
        raw = handed.release();
        EXPECT_FALSE(handed);
    }
    EXPECT_TRUE(StillWrites(raw)) << "release gave the handle up without closing it";
    CloseHandle(raw);
}

TEST_F(UniqueHandle, SelectedObjectIsPutBackAtTheEndOfItsScope)
{
    unique_hdc memory(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(memory);
    unique_hbitmap canvas(CreateBitmap(4, 4, 1, 1, nullptr));
    ASSERT_TRUE(canvas);
    HGDIOBJ before = GetCurrentObject(memory.get(), OBJ_BITMAP);
    {
        unique_select_object selected(memory.get(), canvas.get());
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), canvas.get());
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_BITMAP), before);
    // Deselected, the bitmap can go while the DC stays.
    HBITMAP raw = canvas.release();
    EXPECT_TRUE(DeleteObject(raw));
}

TEST_F(UniqueHandle, ScopeExitRunsOnceUnlessDismissed)
{
    int runs = 0;
    {
        auto step = scope_exit([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    {
        auto step = scope_exit([&] { ++runs; });
        step.dismiss();
    }
    EXPECT_EQ(runs, 1);
}

}  // namespace
