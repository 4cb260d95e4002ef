#pragma once

// How long a window waits between asking for a frame and starting it. Qt's
// platform windows wait 5 ms (QT_QPA_UPDATE_IDLE_TIME) so that changes made
// in a burst share one frame. Changes the app makes in one go (a board load
// ending, a click, a key) are all made before the event loop turns again, so
// they share the frame without the wait, and the user sees them 5 ms sooner:
// a refreshed board's cards, a chosen board, every keystroke's echo. Animated
// frames are paced by the render loop, not by this. A value the user set is
// kept. Call before the application object is made.
namespace UpdateRequestDelay {

void removeIdleWait();

} // namespace UpdateRequestDelay
