#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

// The memory card pictures are painted into. A board paints a picture for
// every card in view, a few megabytes for its first frame; memory fresh
// from the system is faulted in page by page, which costs more than the
// painting. The pool takes it in large blocks that the system may back
// with huge pages, and keeps what a card lets go for the next card of its
// size, holding on to at most 32 MB of it.
namespace CardPixelPool {

// A premultiplied ARGB picture of this many pixels (contents undefined),
// or a null picture when the size is empty or too large.
QImage image(QSize pixels);

// The memory that pictures no longer in use still hold, kept for the next
// cards (at most 32 MB; beyond that it goes back to the system).
std::size_t idleResidentBytes();

} // namespace CardPixelPool
