// The program's allocation and the library's reports of a container beyond its reach, without the
// exception machinery (libstdc++'s unwinder and its throw, three times the program's size). The
// program is built without exceptions, so nothing could catch one: a failed allocation, or a
// container asked to grow past what it can hold, ends the program here as an uncaught exception
// would.
//
// The std::__throw_* hooks are the library's own internal names (bits/functexcept.h), not a
// standard interface: a toolchain that renames or adds one links its throwing definition again.
// The build checks the linked program for the machinery (cmake/no_unwinder.cmake) and fails with
// a word about this file, so such an upgrade is seen at once, not in the size of a release.
// Linked into the program alone: the tests keep the library's own, exceptions and all.
#include <cstdlib>
#include <new>

// operator new and delete are the standard's replaceable forms.
void *operator new(size_t size)
{
    void *block = malloc(size != 0 ? size : 1);
    if (block == nullptr)
        abort();
    return block;
}
void *operator new[](size_t size) { return operator new(size); }
// The no-throw forms say a failure with nullptr; the library's own would bring the exception
// machinery back with them.
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size != 0 ? size : 1); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size != 0 ? size : 1); }
void operator delete(void *block) noexcept { free(block); }
void operator delete(void *block, size_t) noexcept { free(block); }
void operator delete[](void *block) noexcept { free(block); }
void operator delete[](void *block, size_t) noexcept { free(block); }

// What the library's containers and allocator call past their reach (the history window's rows).
namespace std {
[[noreturn]] void __throw_length_error(const char *) { abort(); }
[[noreturn]] void __throw_bad_alloc() { abort(); }
[[noreturn]] void __throw_bad_array_new_length() { abort(); }
}  // namespace std
