// Tekstur: one rectangle texture of four 32-bit floats per texel, addressed in
// texel units and sampled with nearest filtering.
//
// Texel data in memory, for uploads and read-backs alike, is four floats per
// texel in the order blue, green, red, alpha; texels in rows of increasing x,
// rows of increasing y. A shader's red (x) component is therefore the third
// float of a texel and its alpha (w) the fourth. Textures live until the
// process ends: destroying a Tekstur releases nothing.
#pragma once

#include <GL/glew.h>

#include "vevra/cgrt/cg_runtime.h"
#include "vevra/gpu/texture_names.h"

// Floats of one texel in memory (blue, green, red, alpha). Every buffer of
// texels, for uploads, read-backs and dumps, is sized with it.
constexpr int kFloatsPerTexel = 4;

// The float texture kind, the only one the system makes.
constexpr int kFloatTekstur = 0;

class Tekstur {
  public:
    // Content undefined until a pass writes it.
    Tekstur(int kind, int width, int height);
    // Uploads 4 * width * height floats from data; the caller keeps the array
    // and may release it once the constructor has returned.
    Tekstur(int kind, const float* data, int width, int height);

    // Defines the texture from m_data and leaves it bound on the active unit.
    void upload();
    // Binds the texture and enables the rectangle target on the active unit.
    // The step's passes bind through PassState; bind and bindToUnit stay for
    // other callers.
    void bind();
    // Makes unit active, binds there, and hands the texture to sampler unless
    // the handle is null. The unit stays active and its target enabled.
    void bindToUnit(GLenum unit, CGparameter sampler);

    GLuint getId() const { return m_id; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

  private:
    GLuint m_id;
    int m_kind;
    int m_width;
    int m_height;
    const float* m_data;
};
