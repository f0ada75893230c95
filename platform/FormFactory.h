// Window creation as the application object does it: the program-wide instance is set
// first, then the window's create event fires, so a create handler that reaches the window
// through its instance (as the frame reader does during the start-up search) finds it.
#pragma once

#include <utility>

template <class T, class... Args> T* CreateForm(T*& instance, Args&&... args) {
    instance = new T(std::forward<Args>(args)...);
    if constexpr (requires(T * t) { t->FormCreate(t); })
        instance->FormCreate(instance);
    return instance;
}
