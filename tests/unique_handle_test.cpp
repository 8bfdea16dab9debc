// The handle types: each really gives its handle back once, at the end of its scope, and not at all
// once moved away or released; a selected object is put back, a window's DC and paint are given
// back to the window, a locked block is unlocked, and put() lends an empty field to an out-parameter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/unique_handle.h"
#include "tests/support/harness.h"

namespace {

// Exercises the owning types against real Windows objects and asks the system, not the wrapper,
// whether a handle was given back. Files are opened without sharing, so a second opening tells
// whether the first is still open; DCs, windows and memory blocks are queried through a raw copy
// of the handle kept past the owner's scope. Inner braces end an owner's life at a chosen point,
// and a test looks at the state before and after. Tests of moves also check that the emptied owner
// does nothing when it ends.
class UniqueHandle : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // kName is a relative path, so the directory has to be entered before the file is deleted.
        // The deletion clears what an interrupted run may have left.
        EnterTestDirectory("unique_handle");
        DeleteFileA(kName);
    }
    void TearDown() override { DeleteFileA(kName); }

    // No sharing: while one handle is open, no other opening succeeds.
    static HANDLE OpenAlone()
    {
        // OPEN_ALWAYS makes the file when it is missing, so a probe through HeldOpen also leaves
        // one behind.
        return CreateFileA(kName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    static bool HeldOpen()
    {
        HANDLE again = OpenAlone();
        // Any failed opening counts as held, so the tests also check for false once the owner is
        // gone.
        if (again == INVALID_HANDLE_VALUE)
            return true;
        // Without this the probe itself would keep the file open and the next one would report it
        // held.
        CloseHandle(again);
        return false;
    }
    static bool StillWrites(HANDLE file)
    {
        DWORD written = 0;
        // A write through the raw handle fails once the handle is closed, so it shows that this
        // very handle is still open, not just some handle to the file.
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
    // The handles here do not share deletion, so this succeeds only when none is left open.
    EXPECT_TRUE(DeleteFileA(kName)) << GetLastError();
}

TEST_F(UniqueHandle, FailedOpeningHoldsNothing)
{
    unique_hfile none(CreateFileA("no such folder\\x.tmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // The two types have different empty values: a failed CreateFile gives INVALID_HANDLE_VALUE,
    // which is not null, while a kernel handle type is empty at null.
    EXPECT_FALSE(none) << "INVALID_HANDLE_VALUE is no file";
    unique_handle empty;
    EXPECT_FALSE(empty) << "null is no kernel handle";
}

TEST_F(UniqueHandle, MovedFromHandleDoesNotCloseTheOneMovedOn)
{
    // Declared outside the block so that it outlives first and second; the handle travels from
    // first to moved, to second and back to moved.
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
    // The new file is opened before reset runs, while the old handle is still held, so it needs
    // another name: kName would be refused. FILE_FLAG_DELETE_ON_CLOSE removes other.tmp at the
    // next reset.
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
    // Nobody owns the handle after release, so it is closed by hand; left open, it would keep
    // TearDown from deleting the file.
    CloseHandle(raw);
}

TEST_F(UniqueHandle, SelectedObjectIsPutBackAtTheEndOfItsScope)
{
    unique_hdc memory(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(memory);
    // One bit per pixel: a monochrome bitmap can be selected into any memory DC.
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
    // DeleteObject refuses a bitmap that is still selected into a DC, so its success is a second
    // proof of the deselection. It is called by hand to see its result.
    EXPECT_TRUE(DeleteObject(raw));
}

TEST_F(UniqueHandle, PutClosesWhatIsHeldAndTakesTheHandleWrittenIntoIt)
{
    unique_hfile original(OpenAlone());
    ASSERT_TRUE(original);
    unique_hfile copy;
    // A duplicate refers to the same open file, so the lack of sharing does not stop it, and the
    // file stays open until both handles are closed.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), original.get(), GetCurrentProcess(), copy.put(), 0, FALSE,
                                DUPLICATE_SAME_ACCESS))
        << GetLastError();
    ASSERT_TRUE(copy) << "the handle written through put() is held";
    original.reset();
    EXPECT_TRUE(StillWrites(copy.get()));
    EXPECT_TRUE(HeldOpen()) << "the copy keeps the file open";

    // copy still holds the duplicate here, so put() has to close it before lending the field, or
    // the handle would be lost when overwritten.
    HANDLE *field = copy.put();  // a call that then writes nothing, as a failed one
    EXPECT_EQ(*field, INVALID_HANDLE_VALUE) << "the field is lent empty";
    EXPECT_FALSE(copy);
    EXPECT_FALSE(HeldOpen()) << "put() closed the handle it held";
}

// A real window of the test's own: its DC and its paint.
class WindowDc : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // STATIC is a class the system provides, so none has to be registered. Without WS_VISIBLE
        // the window starts hidden.
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

TEST_F(WindowDc, WindowDcIsTheWindowsUntilItsScopeEnds)
{
    HDC raw = nullptr;
    {
        unique_hdc_window dc = GetWindowDc(window);
        ASSERT_TRUE(dc);
        // Kept only to ask about the DC later: WindowFromDC gives null once the DC no longer
        // belongs to a window.
        raw = dc.get();
        EXPECT_EQ(WindowFromDC(raw), window);
    }
    EXPECT_EQ(WindowFromDC(raw), nullptr) << "given back to the window at the end of its scope";

    // Held through a pointer so that the moved-to owner can be ended at a chosen line, after the
    // moved-from one has gone.
    std::unique_ptr<unique_hdc_window> kept;
    {
        unique_hdc_window dc = GetWindowDc(window);
        raw = dc.get();
        kept.reset(new unique_hdc_window(std::move(dc)));
        EXPECT_FALSE(dc);
    }
    EXPECT_EQ(WindowFromDC(raw), window) << "the moved-from DC gave it back";
    kept.reset();
    EXPECT_EQ(WindowFromDC(raw), nullptr) << "given back by the one it was moved to";
}

TEST_F(WindowDc, PaintValidatesTheWindowAndEndsAtTheEndOfItsScope)
{
    HDC raw = nullptr;
    ShowWindow(window, SW_SHOWNOACTIVATE);  // a hidden window keeps no update region
    // Clearing what showing the window left to paint makes the next call the one source of the
    // update region.
    ValidateRect(window, nullptr);
    InvalidateRect(window, nullptr, FALSE);
    ASSERT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    {
        unique_hdc_paint paint = BeginPaintDc(window);
        ASSERT_TRUE(paint);
        raw = paint.get();
        EXPECT_EQ(paint.paint().hdc, raw);
        EXPECT_EQ(WindowFromDC(raw), window);
        // Asked while the paint is still held, since it is BeginPaint that validates the region,
        // not EndPaint.
        EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "the paint took the update region";
    }
    EXPECT_EQ(WindowFromDC(raw), nullptr) << "EndPaint gave the DC back";
}

TEST_F(UniqueHandle, SelectionMadeByTheFactoryIsPutBackOnceEvenWhenMoved)
{
    unique_hdc memory(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(memory);
    unique_hfont font(CreateFontA(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
    ASSERT_TRUE(font);
    // The font the DC started with; putting back means this very object is current again.
    HGDIOBJ before = GetCurrentObject(memory.get(), OBJ_FONT);
    {
        unique_select_object selected = SelectInto(memory.get(), font.get());
        EXPECT_TRUE(selected);
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), font.get());
    }
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), before);

    std::unique_ptr<unique_select_object> kept;
    {
        unique_select_object selected = SelectInto(memory.get(), font.get());
        kept.reset(new unique_select_object(std::move(selected)));
        EXPECT_FALSE(selected);
    }
    // The moved-from selection has ended by now. Had it still acted, the old font would be back
    // while kept believed its own was selected.
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), font.get()) << "the moved-from selection put it back";
    kept.reset();
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), before) << "put back by the one it was moved to";

    // With a null object the result is empty, so its end leaves the DC's font alone.
    unique_select_object refused = SelectInto(memory.get(), nullptr);
    EXPECT_FALSE(refused) << "nothing selected, nothing to put back";
    EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), before);
}

TEST_F(UniqueHandle, GlobalBlockIsUnlockedAndFreedAtTheEndOfItsScope)
{
    HGLOBAL raw = nullptr;
    {
        // GMEM_MOVEABLE matters: such a block has a lock count, which the checks below read, while
        // a fixed block's stays at zero.
        unique_hglobal block(GlobalAlloc(GMEM_MOVEABLE, 16));
        ASSERT_TRUE(block);
        raw = block.get();
        {
            unique_hglobal_locked bytes = LockGlobal(block.get());
            ASSERT_TRUE(bytes);
            // Seven bytes are the six letters and the terminator, which the string comparison
            // further down relies on.
            memcpy(bytes.get(), "locked", 7);
            EXPECT_EQ(GlobalFlags(raw) & GMEM_LOCKCOUNT, 1u);
        }
        EXPECT_EQ(GlobalFlags(raw) & GMEM_LOCKCOUNT, 0u) << "unlocked at the end of its scope";
        std::unique_ptr<unique_hglobal_locked> kept;
        {
            unique_hglobal_locked bytes = LockGlobal(block.get());
            kept.reset(new unique_hglobal_locked(std::move(bytes)));
            EXPECT_FALSE(bytes);
        }
        EXPECT_EQ(GlobalFlags(raw) & GMEM_LOCKCOUNT, 1u) << "the moved-from lock unlocked it";
        kept.reset();
        EXPECT_EQ(GlobalFlags(raw) & GMEM_LOCKCOUNT, 0u) << "unlocked by the one it was moved to";
        // A fresh lock finds the bytes written under the first one. Declared after block, it ends
        // before it, so the memory is unlocked before it is freed.
        unique_hglobal_locked again = LockGlobal(raw);
        ASSERT_TRUE(again);
        EXPECT_STREQ(static_cast<const char *>(again.get()), "locked");
    }
    // For a handle that has been freed GlobalFlags answers GMEM_INVALID_HANDLE, which is how the
    // test sees that block let go.
    EXPECT_EQ(GlobalFlags(raw), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "freed at the end of its scope";
    EXPECT_FALSE(LockGlobal(nullptr)) << "no block, no memory";

    unique_hglobal handed(GlobalAlloc(GMEM_MOVEABLE, 16));
    HGLOBAL kept = handed.release();  // as to the clipboard, which frees it itself
    EXPECT_FALSE(handed);
    EXPECT_NE(GlobalFlags(kept), static_cast<UINT>(GMEM_INVALID_HANDLE));
    // Once released the block has no owner, so the test frees it itself.
    GlobalFree(kept);
}

TEST_F(UniqueHandle, ScopeExitRunsOnceUnlessDismissed)
{
    int runs = 0;
    {
        // The guard needs a name: an unnamed one would end with this statement and run at once,
        // not at the closing brace.
        auto step = scope_exit([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    {
        auto step = scope_exit([&] { ++runs; });
        step.dismiss();
    }
    // Still 1 from the first block, so the dismissed guard added nothing.
    EXPECT_EQ(runs, 1);
}

}  // namespace
