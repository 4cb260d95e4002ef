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
// its own instead, from the constructor on, while it loads its QML; the
// first window shown, or the first web profile made, waits for it. That
// thread reads the environment (the GL driver does), so nothing may change
// the environment until the context is made: code that does (tests) has it
// made in the constructor.
namespace WebEngineSetup {
enum class SharedContext { MadeInConstructor, MadeOnAThread };
void prepare(SharedContext made = SharedContext::MadeInConstructor);
// Waits until the shared context is made; at once when it is. Windows call
// it by themselves (on their first expose); call it before anything of
// WebEngine is made that no window shows yet.
void waitForSharedContext();
}
