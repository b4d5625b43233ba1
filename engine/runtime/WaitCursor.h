// The busy indication of the feedback interface, shown for as long as a
// WaitCursor lives; the scope that waits for the database owns it.
#pragma once

#include "engine/runtime/Feedback.h"

namespace vesmar {

// Shows the busy indication for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { CurrentFeedback().SetWaitCursor(true); }
    ~WaitCursor() { CurrentFeedback().SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vesmar
