#pragma once

#include <utility>

#include "controls/error_box.h"
#include "controls/web_address.h"

// Points one of the program's global hooks (error box, confirmation box, web address) at a test
// handler and restores the real one when it goes out of scope. A failing check returns from the
// test early; the guard still runs, so the hook never outlives the locals its handler captures.
// Declare it after those locals.
template <typename Handler, void (*set)(Handler)>
class ScopedHandler {
public:
    explicit ScopedHandler(Handler handler) { set(std::move(handler)); }
    ~ScopedHandler() { set({}); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;
};

using ScopedErrorBox = ScopedHandler<controls::ErrorBoxHandler, controls::setErrorBoxHandler>;
using ScopedConfirmBox = ScopedHandler<controls::ConfirmBoxHandler, controls::setConfirmBoxHandler>;
using ScopedWebAddress = ScopedHandler<controls::WebAddressHandler, controls::setWebAddressHandler>;
