#pragma once

// Prepares Qt WebEngine for the editor page. Call once, before the
// application object exists: it turns Chromium's sandbox off only when the
// process runs as root (Chromium refuses to start there otherwise), turns
// remote debugging off in release builds, and initialises WebEngine Quick.
namespace WebEngineSetup {
void prepare();
}
