#pragma once

// One object of a type per thread: built on the thread's first call, destroyed when the
// thread ends, so threads can keep scratch state without sharing or locking.
//
// Where the compiler is mingw-w64's GCC, a thread_local with a destructor is unsafe: the
// emulated thread-local storage is freed by a thread-exit callback whose order against the
// variable's destructor is unspecified, so the destructor can run on freed memory and bring
// the host down whenever a thread that used it ends. There the object lives on the heap
// behind a pthread key, whose destructor owns it outright.

#if defined(__MINGW32__)
 #include <pthread.h>
#endif

namespace platform
{
template <typename T>
T& perThread()
{
#if defined(__MINGW32__)
    static const pthread_key_t key = [] {
        pthread_key_t k {};
        pthread_key_create (&k, [] (void* p) { delete static_cast<T*> (p); });
        return k;
    }();
    thread_local T* object = nullptr; // a plain pointer leaves the emulation nothing to destroy
    if (object == nullptr)
    {
        object = new T();
        // The key's destructor frees it; were the key refused, the object would only leak.
        pthread_setspecific (key, object);
    }
    return *object;
#else
    thread_local T object;
    return object;
#endif
}
} // namespace platform
