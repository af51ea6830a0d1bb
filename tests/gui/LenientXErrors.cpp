// Xvfb runs without a window manager, so the atoms a manager defines do not exist and JUCE
// sends their id 0 when it sets the properties of a new top-level window (an alert). JUCE
// installs its own ignoring X error handler only in a standalone application; Xlib's default
// handler would end the test process at the first such error. Tests install the ignoring one.

#include <dlfcn.h>

namespace
{
using XErrorHandlerFn = int (*) (void* display, void* event);
using XSetErrorHandlerFn = XErrorHandlerFn (*) (XErrorHandlerFn);

int ignoreXError (void*, void*)
{
    return 0;
}

const bool installed = []
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;
    auto setHandler = reinterpret_cast<XSetErrorHandlerFn> (dlsym (x11, "XSetErrorHandler"));
    if (setHandler == nullptr)
        return false;
    setHandler (ignoreXError);
    return true;
}();
} // namespace
