// Handles that close themselves: each type pairs a handle with the call that releases it, so no path
// out of a scope can forget the release. Move-only; release() hands the handle on without closing it,
// put() lends the empty field to a call that writes a handle into an out-parameter.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <utility>

template <typename Traits> class unique_any {
  public:
    using pointer = typename Traits::Type;

    unique_any() = default;
    explicit unique_any(pointer value) : value_(value) {}
    unique_any(const unique_any &) = delete;
    unique_any &operator=(const unique_any &) = delete;
    unique_any(unique_any &&other) noexcept : value_(other.release()) {}
    unique_any &operator=(unique_any &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    pointer get() const { return value_; }
    explicit operator bool() const { return value_ != Traits::Invalid(); }

    // Closes what is held (if anything) and takes value.
    void reset(pointer value = Traits::Invalid())
    {
        pointer old = value_;
        value_ = value;
        if (old != Traits::Invalid())
            Traits::Close(old);
    }
    // Gives up the handle without closing it.
    pointer release() { return std::exchange(value_, Traits::Invalid()); }
    // Closes what is held and lends the field to a call that writes a handle into it.
    pointer *put()
    {
        reset();
        return &value_;
    }

  private:
    pointer value_ = Traits::Invalid();
};

namespace handle_traits {
struct Socket {
    using Type = SOCKET;
    static Type Invalid() { return INVALID_SOCKET; }
    static void Close(Type s) { closesocket(s); }
};
struct Kernel {  // processes, threads, mutexes, tokens, events
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
struct File {  // CreateFileA's failure is INVALID_HANDLE_VALUE, not null
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
struct Bitmap {
    using Type = HBITMAP;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
struct Brush {
    using Type = HBRUSH;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
struct Pen {
    using Type = HPEN;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
struct Font {
    using Type = HFONT;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteObject(h); }
};
struct MemoryDc {  // CreateCompatibleDC and CreateDC
    using Type = HDC;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DeleteDC(h); }
};
struct Global {  // GlobalAlloc; a block given to the clipboard is released, not freed
    using Type = HGLOBAL;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { GlobalFree(h); }
};
struct Accelerators {  // CreateAcceleratorTableA
    using Type = HACCEL;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { DestroyAcceleratorTable(h); }
};
struct Library {  // LoadLibraryExW, a file loaded as data among them
    using Type = HMODULE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { FreeLibrary(h); }
};
}  // namespace handle_traits

using unique_socket = unique_any<handle_traits::Socket>;
using unique_handle = unique_any<handle_traits::Kernel>;
using unique_hfile = unique_any<handle_traits::File>;
using unique_hbitmap = unique_any<handle_traits::Bitmap>;
using unique_hbrush = unique_any<handle_traits::Brush>;
using unique_hpen = unique_any<handle_traits::Pen>;
using unique_hfont = unique_any<handle_traits::Font>;
using unique_hdc = unique_any<handle_traits::MemoryDc>;
using unique_hglobal = unique_any<handle_traits::Global>;
using unique_haccel = unique_any<handle_traits::Accelerators>;
using unique_hmodule = unique_any<handle_traits::Library>;

// A window's device context from GetDC, given back with ReleaseDC to the same window.
class unique_hdc_window {
  public:
    explicit unique_hdc_window(HWND window) : window_(window), dc_(GetDC(window)) {}
    unique_hdc_window(unique_hdc_window &&other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, nullptr))
    {}
    unique_hdc_window(const unique_hdc_window &) = delete;
    unique_hdc_window &operator=(const unique_hdc_window &) = delete;
    ~unique_hdc_window()
    {
        if (dc_ != nullptr)
            ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND window_;
    HDC dc_;
};

inline unique_hdc_window GetWindowDc(HWND window) { return unique_hdc_window(window); }

// A window's paint: BeginPaint at the start, EndPaint at the end (which also shows the caret
// BeginPaint hid). For WM_PAINT alone.
class unique_hdc_paint {
  public:
    explicit unique_hdc_paint(HWND window) : window_(window), paint_(), dc_(BeginPaint(window, &paint_)) {}
    unique_hdc_paint(unique_hdc_paint &&other) noexcept
        : window_(other.window_), paint_(other.paint_), dc_(std::exchange(other.dc_, nullptr))
    {}
    unique_hdc_paint(const unique_hdc_paint &) = delete;
    unique_hdc_paint &operator=(const unique_hdc_paint &) = delete;
    ~unique_hdc_paint()
    {
        if (dc_ != nullptr)
            EndPaint(window_, &paint_);
    }
    HDC get() const { return dc_; }
    const PAINTSTRUCT &paint() const { return paint_; }
    explicit operator bool() const { return dc_ != nullptr; }

  private:
    HWND window_;
    PAINTSTRUCT paint_;
    HDC dc_;
};

inline unique_hdc_paint BeginPaintDc(HWND window) { return unique_hdc_paint(window); }

// An object selected into a device context; the one it replaced is selected back at the end.
class unique_select_object {
  public:
    unique_select_object(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    unique_select_object(unique_select_object &&other) noexcept
        : dc_(other.dc_), previous_(std::exchange(other.previous_, nullptr))
    {}
    unique_select_object(const unique_select_object &) = delete;
    unique_select_object &operator=(const unique_select_object &) = delete;
    ~unique_select_object()
    {
        if (*this)
            SelectObject(dc_, previous_);
    }
    // False when the selection failed (nothing to put back).
    explicit operator bool() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

inline unique_select_object SelectInto(HDC dc, HGDIOBJ object) { return unique_select_object(dc, object); }

// A global block's memory, locked for as long as the scope reads or writes it; null on failure.
class unique_hglobal_locked {
  public:
    explicit unique_hglobal_locked(HGLOBAL block)
        : block_(block), bytes_(block != nullptr ? GlobalLock(block) : nullptr)
    {}
    unique_hglobal_locked(unique_hglobal_locked &&other) noexcept
        : block_(other.block_), bytes_(std::exchange(other.bytes_, nullptr))
    {}
    unique_hglobal_locked(const unique_hglobal_locked &) = delete;
    unique_hglobal_locked &operator=(const unique_hglobal_locked &) = delete;
    ~unique_hglobal_locked()
    {
        if (bytes_ != nullptr)
            GlobalUnlock(block_);
    }
    void *get() const { return bytes_; }
    explicit operator bool() const { return bytes_ != nullptr; }

  private:
    HGLOBAL block_;
    void *bytes_;
};

inline unique_hglobal_locked LockGlobal(HGLOBAL block) { return unique_hglobal_locked(block); }

// Runs a closing step at the end of the scope unless dismissed: for the few releases that no type
// above fits (a privilege put back, a capture released).
template <typename Step> class scope_exit_t {
  public:
    explicit scope_exit_t(Step step) : step_(std::move(step)) {}
    scope_exit_t(const scope_exit_t &) = delete;
    scope_exit_t &operator=(const scope_exit_t &) = delete;
    ~scope_exit_t()
    {
        if (armed_)
            step_();
    }
    void dismiss() { armed_ = false; }

  private:
    Step step_;
    bool armed_ = true;
};

template <typename Step> scope_exit_t<Step> scope_exit(Step step) { return scope_exit_t<Step>(std::move(step)); }
