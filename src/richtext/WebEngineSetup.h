#pragma once

// Prepares Qt WebEngine for the editor page. Call `prepare` once, before the
// application object exists: it turns Chromium's sandbox off only when the
// process runs as root (Chromium refuses to start there otherwise), turns
// remote debugging off in release builds, and sets what WebEngine Quick
// needs before the first window (OpenGL, and a context shared with it). The
// app does not link WebEngine: its QML module loads it with the first page.
//
// The windows and the web pages share textures through one global OpenGL
// context. Made in the application object's constructor, as WebEngine would
// make it, it holds the start for as long as the GL driver takes to load
// (over 100 ms with a software driver). The app has it made on a thread of
// its own instead (`startMakingSharedContext`), while it makes its QML; the
// first window shown, or the first web profile made, waits for it. Until
// that thread ends, nothing else may ask for the window system's GL support
// (no window may be made): Qt sets it up for the first to ask, unguarded.
// That thread reads the environment (the GL driver does), so nothing may
// change the environment until the context is made: code that does (tests)
// has it made in the constructor.
namespace WebEngineSetup {
enum class SharedContext { MadeInConstructor, MadeOnAThread };
void prepare(SharedContext made = SharedContext::MadeInConstructor);
// With MadeOnAThread, once the application object exists: starts the thread
// that loads the GL driver and makes the context. Libraries the main thread
// is about to load are best loaded before: the driver's loading holds the
// dynamic loader (one library loads at a time) for about 100 ms.
void startMakingSharedContext();
// Waits until the shared context is made (making it on this, the main,
// thread when no thread made it); at once when it is. Windows call it by
// themselves (on their first expose); call it before the first window is
// made, and before anything of WebEngine is made that no window shows yet.
void waitForSharedContext();
}
