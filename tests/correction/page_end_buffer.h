// A buffer that ends where an inaccessible page begins: any read or write
// past its end faults at once. AddressSanitizer does not see the vector
// paths' masked loads and stores, which a wrong mask could carry past the
// end of a line; this does.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

template <class T>
class PageEndBuffer {
public:
    explicit PageEndBuffer(std::size_t count) {
        const std::size_t page = PageSize();
        const std::size_t bytes = count * sizeof(T);
        total_ = (bytes + page - 1) / page * page + page;
#ifdef _WIN32
        base_ = static_cast<char*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_ + total_ - page, page, PAGE_NOACCESS, &old);
#else
        base_ = static_cast<char*>(mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + total_ - page, page, PROT_NONE);
#endif
        data_ = reinterpret_cast<T*>(base_ + total_ - page - bytes);
    }
    ~PageEndBuffer() {
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, total_);
#endif
    }
    PageEndBuffer(const PageEndBuffer&) = delete;
    PageEndBuffer& operator=(const PageEndBuffer&) = delete;

    T* data() { return data_; }

private:
    static std::size_t PageSize() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    char* base_;
    std::size_t total_;
    T* data_;
};
