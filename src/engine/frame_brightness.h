// The brightening of the finished frame. Textures are uploaded as stored and
// light maps at their own brightness, so a lit surface can be brighter than
// its texture; the frame keeps that range until every stage and blend has
// been drawn, and is then multiplied by one factor (World::frameBrightness)
// before the overlay goes over it. What must show at its own brightness (the
// sky, a face without texture) is drawn darker by the same factor.
//
// The pass blends full-screen quads onto the frame (the destination times
// one plus the quad's grey, glBlendFunc(GL_DST_COLOR, GL_ONE)): one quad for
// a factor up to 2, two up to 4. Nothing is read back or copied, so it costs
// two fills at most, also on a software rasteriser.
#pragma once

// Multiplies the colour of every pixel of the viewport by factor (taken into
// [World::kMinFrameBrightness, World::kMaxFrameBrightness]; 1 leaves the
// frame as drawn); alpha, depth and stencil stay. Every OpenGL state it changes is as it was afterwards; the matrix
// mode is left at GL_MODELVIEW, the frame's own.
void BrightenFrame(float factor);
