#pragma once

// The size of the texture atlas that Qt Quick packs small pictures into
// (icons, avatars, the controls' images). Left alone, Qt sizes it after the
// window: 2048x1024 pixels for the default window, 8 MB that the GL driver
// allocates and clears before the first frame can be drawn (about 25 ms of
// the first frame with a software driver). The app's pictures are small, and
// one that does not fit is drawn from a texture of its own. A size the user
// set (QSG_ATLAS_WIDTH, QSG_ATLAS_HEIGHT) is kept. Call before the first
// window is shown.
namespace TextureAtlasSize {

inline constexpr int side = 512;

void keepSmall();

} // namespace TextureAtlasSize
