// The quad of a pass in the GL tests, drawn as the GPU solver draws its passes: the whole
// viewport of the bound target, texture coordinates 0 to 1 on unit 0, with identity projection
// and modelview, so that fragment (c, r) reads texture coordinate ((c + 0.5) / width,
// (r + 0.5) / height).
#pragma once

// Sets the viewport to `width` x `height` and draws the quad into the bound framebuffer.
void drawFullScreenQuad(int width, int height);
