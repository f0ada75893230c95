// Window creation as the application object does it: the program-wide instance is set
// before the window's constructor runs, and the window's create event fires after it. An
// exception in the create handler is shown, and the window's creation goes on.
#pragma once

#include "platform/Application.h"

#include <exception>
#include <new>
#include <utility>

template <class T, class... Args> T* CreateForm(T*& instance, Args&&... args) {
    void* memory = ::operator new(sizeof(T));
    instance = static_cast<T*>(memory);
    try {
        new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        instance = nullptr;
        ::operator delete(memory);
        throw;
    }
    if constexpr (requires(T * t) { t->FormCreate(t); }) {
        try {
            instance->FormCreate(instance);
        } catch (const std::exception& error) {
            platform::ShowException(error);
        }
    }
    return instance;
}
