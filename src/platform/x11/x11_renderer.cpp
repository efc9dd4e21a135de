// Drawing with legacy OpenGL into an 800x600 offscreen surface: image frames and glyphs as
// textured quads, batched per texture for the whole frame.
//
// The surface is a framebuffer object, not the window's back buffer: its picture then
// stays from one frame to the next on every driver (the game-over screen never clears),
// and a window of any size gets the picture scaled and centred by the same copy that
// presents it.
//
// Quads are drawn fully opaque where the sampled alpha reaches 0.5 and not at all
// elsewhere, so a later quad simply replaces an earlier one where both draw. That lets a
// frame's quads be drawn grouped by texture instead of in call order: each quad gets a
// depth nearer than every quad before it, the alpha test drops the pixels a quad does not
// draw before they reach the depth buffer, and the depth test keeps the latest quad's
// pixel. An arena of 768 blocks mixing four cells then costs a handful of draw calls
// instead of hundreds (measured under software GL: ~800 quads one by one cost 55-65% of a
// core at 60 fps, batched 35-40%).
#include <GLFW/glfw3.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/common/font.h"
#include "platform/common/pixel_rule.h"
#include "platform/display.h"
#include "platform/image.h"
#include "platform/x11/x11_control.h"
#include "platform/x11/x11_internal.h"

namespace platform {
namespace x11 {
namespace {

struct Vertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
};

struct Batch {
    GLuint texture = 0;
    bool exact = false;  // every quad lands texel for pixel: sampled without filtering
    std::vector<Vertex> vertices;  // four a quad
};

// Depths run from just below 1 towards 0 in steps of 2^-20, sixteen steps of a 24-bit
// depth buffer apart, so neighbouring quads never round to the same depth.
constexpr int kDepthSteps = 1 << 20;

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
    // Optional: the copy to the window is then a blit instead of a textured quad (measured
    // under software GL: 2.5 instead of 3.4 ms of a core a frame).
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;
};

struct Renderer {
    bool running = false;
    // Bumped whenever a context goes: a texture made under an older one is gone with it.
    std::uint64_t generation = 1;
    int live_textures = 0;
    FramebufferCalls fb;
    GLuint framebuffer = 0;
    GLuint surface = 0;  // the surface's colour texture
    GLuint depth = 0;
    GLuint font = 0;
    int next_depth = 1;
    std::vector<Batch> batches;
    bool pending = false;
};

// Never destroyed: image textures may be released by destructors that run after every
// static object of this file has gone (images held in statics, at exit).
Renderer& renderer() {
    static Renderer* r = new Renderer;
    return *r;
}

// One texture for one frame of an image, made on the frame's first draw.
struct FrameTexture final : Drawable {
    GLuint name = 0;
    std::uint64_t generation = 0;
    ~FrameTexture() override;
};

void flush();

FrameTexture::~FrameTexture() {
    Renderer& r = renderer();
    if (!r.running || generation != r.generation) return;
    // Quads queued with this texture must reach the surface before the name is freed
    // (GL hands freed names out again).
    if (r.pending) flush();
    glDeleteTextures(1, &name);
    --r.live_textures;
}

bool load_framebuffer_calls(FramebufferCalls& fb) {
    // The core names (OpenGL 3.0, ARB_framebuffer_object) and the older EXT names take
    // the same arguments and enums.
    const bool core = glfwExtensionSupported("GL_ARB_framebuffer_object") == GLFW_TRUE;
    if (!core && glfwExtensionSupported("GL_EXT_framebuffer_object") != GLFW_TRUE) {
        return false;
    }
    auto load = [core](auto& call, const char* core_name, const char* ext_name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
            glfwGetProcAddress(core ? core_name : ext_name));
        return call != nullptr;
    };
    if (core || glfwExtensionSupported("GL_EXT_framebuffer_blit") == GLFW_TRUE) {
        load(fb.blit_framebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
    }
    return load(fb.gen_framebuffers, "glGenFramebuffers", "glGenFramebuffersEXT") &&
           load(fb.delete_framebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT") &&
           load(fb.bind_framebuffer, "glBindFramebuffer", "glBindFramebufferEXT") &&
           load(fb.framebuffer_texture_2d, "glFramebufferTexture2D",
                "glFramebufferTexture2DEXT") &&
           load(fb.gen_renderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT") &&
           load(fb.delete_renderbuffers, "glDeleteRenderbuffers",
                "glDeleteRenderbuffersEXT") &&
           load(fb.bind_renderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT") &&
           load(fb.renderbuffer_storage, "glRenderbufferStorage",
                "glRenderbufferStorageEXT") &&
           load(fb.framebuffer_renderbuffer, "glFramebufferRenderbuffer",
                "glFramebufferRenderbufferEXT") &&
           load(fb.check_framebuffer_status, "glCheckFramebufferStatus",
                "glCheckFramebufferStatusEXT");
}

GLuint make_texture(int width, int height, const std::uint8_t* rgba, GLint filter) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba);
    return name;
}

// The 96 glyphs side by side, white where set. Glyphs are not filtered.
GLuint make_font_texture() {
    constexpr int kGlyphs = 96;
    const int width = kGlyphs * kGlyphWidth;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * kGlyphHeight * 4, 0);
    for (int g = 0; g < kGlyphs; ++g) {
        const std::uint8_t* rows = glyph_rows(32 + g);
        if (rows == nullptr) continue;
        for (int y = 0; y < kGlyphHeight; ++y) {
            for (int x = 0; x < kGlyphWidth; ++x) {
                if ((rows[y] & (0x80 >> x)) == 0) continue;
                std::uint8_t* p =
                    &rgba[(static_cast<std::size_t>(y) * width + g * kGlyphWidth + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    }
    return make_texture(width, kGlyphHeight, rgba.data(), GL_NEAREST);
}

// The surface's own drawing state: 800x600, integer positions on pixel edges (no
// half-pixel offset: measured exact against the pixel rule), alpha test at 0.5, no
// blending, the draw colour modulating each texel. The projection passes z through, so a
// vertex's z is its depth.
//
// The surface keeps the picture's rows top first: the picture's y is the surface's y. A
// pixel centre lying exactly on a quad's edge (an image at a half-pixel position) is then
// drawn on the top and left edges and not on the bottom and right ones, as the pixel rule
// has it; with rows bottom first the rasterizer's rule would take the bottom edge instead
// (measured: an icon at y 150.5 lost its top row and gained one below).
void set_surface_state() {
    Renderer& r = renderer();
    r.fb.bind_framebuffer(GL_FRAMEBUFFER, r.framebuffer);
    glViewport(0, 0, kDisplayWidth, kDisplayHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kDisplayWidth, 0, kDisplayHeight, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

void clear_depth() {
    Renderer& r = renderer();
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    r.next_depth = 1;
}

void flush() {
    Renderer& r = renderer();
    if (!r.pending) return;
    for (Batch& batch : r.batches) {
        if (batch.vertices.empty()) continue;
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        if (batch.texture != r.font) {
            const GLint filter = batch.exact ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        const Vertex* v = batch.vertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->r);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.vertices.size()));
        batch.vertices.clear();
    }
    r.pending = false;
}

Batch& batch_for(GLuint texture, bool exact) {
    Renderer& r = renderer();
    for (Batch& batch : r.batches) {
        if (batch.texture == texture && batch.exact == exact) return batch;
    }
    // A slot with nothing queued is taken over, so the list stays as long as the most
    // textures one frame has used.
    for (Batch& batch : r.batches) {
        if (batch.vertices.empty()) {
            batch.texture = texture;
            batch.exact = exact;
            return batch;
        }
    }
    r.batches.push_back(Batch{texture, exact, {}});
    return r.batches.back();
}

bool whole(float v) { return v == std::floor(v); }

// Queues one quad: the rectangle (left, top)-(right, bottom) measured from the pivot,
// turned by `degrees` clockwise about the pivot, which lands on (x, y); texture
// coordinates (u0, v0)-(u1, v1). `texel_per_pixel`: the rectangle is as large as the
// texels it shows.
void queue_quad(GLuint texture, bool texel_per_pixel, float x, float y, float left, float top,
                float right, float bottom, float degrees, float u0, float v0, float u1,
                float v1) {
    Renderer& r = renderer();
    if (r.next_depth >= kDepthSteps) {
        // A surface drawn over for a long time without a clear (the game-over screen)
        // runs out of depths: what is queued goes down first, then depths start again.
        flush();
        clear_depth();
    }
    const float z = 1.0f - static_cast<float>(r.next_depth++) * (2.0f / kDepthSteps);
    // Quarter turns are exact, so a turned frame keeps its edges on pixel edges.
    const Turn turn = turn_for(degrees);
    const float c = static_cast<float>(turn.cos);
    const float s = static_cast<float>(turn.sin);
    const DrawState& state = draw_state();
    const auto red = static_cast<std::uint8_t>(state.r);
    const auto green = static_cast<std::uint8_t>(state.g);
    const auto blue = static_cast<std::uint8_t>(state.b);
    auto corner = [&](float px, float py, float u, float v) {
        return Vertex{x + px * c - py * s, y + px * s + py * c, z, u, v, red, green, blue, 255};
    };
    const Vertex a = corner(left, top, u0, v0);
    const Vertex b = corner(right, top, u1, v0);
    const Vertex d = corner(right, bottom, u1, v1);
    const Vertex e = corner(left, bottom, u0, v1);
    // A quad turned by quarter turns whose corners sit on pixel edges, one texel to a
    // pixel, samples every texel at its centre, where bilinear filtering returns the
    // texel itself. Sampling such quads unfiltered gives the same picture for less work:
    // most of a match frame is the unturned arena.
    const bool exact = texel_per_pixel && s * c == 0.0f && whole(a.x) && whole(a.y) &&
                       whole(d.x) && whole(d.y);
    std::vector<Vertex>& out = batch_for(texture, exact).vertices;
    out.push_back(a);
    out.push_back(b);
    out.push_back(d);
    out.push_back(e);
    r.pending = true;
}

GLuint frame_texture(const Image& image, int frame) {
    Renderer& r = renderer();
    if (image.drawables.size() < image.frames.size()) image.drawables.resize(image.frames.size());
    auto* texture = dynamic_cast<FrameTexture*>(image.drawables[frame].get());
    if (texture == nullptr || texture->generation != r.generation) {
        auto made = std::make_unique<FrameTexture>();
        made->name = make_texture(image.width, image.height, image.frames[frame].data(),
                                  GL_LINEAR);
        made->generation = r.generation;
        ++r.live_textures;
        texture = made.get();
        image.drawables[frame] = std::move(made);
    }
    return texture->name;
}

}  // namespace

bool start_renderer(const char** why) {
    Renderer& r = renderer();
    if (!load_framebuffer_calls(r.fb)) {
        *why = "it offers no framebuffer objects";
        return false;
    }
    r.fb.gen_framebuffers(1, &r.framebuffer);
    r.fb.bind_framebuffer(GL_FRAMEBUFFER, r.framebuffer);
    r.surface = make_texture(kDisplayWidth, kDisplayHeight, nullptr, GL_NEAREST);
    r.fb.framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                r.surface, 0);
    r.fb.gen_renderbuffers(1, &r.depth);
    r.fb.bind_renderbuffer(GL_RENDERBUFFER, r.depth);
    r.fb.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kDisplayWidth,
                              kDisplayHeight);
    r.fb.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  r.depth);
    if (r.fb.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *why = "its 800x600 offscreen surface is incomplete";
        r.running = true;
        stop_renderer();
        return false;
    }
    r.font = make_font_texture();
    r.running = true;
    set_surface_state();
    return true;
}

void stop_renderer() {
    Renderer& r = renderer();
    if (!r.running) return;
    for (Batch& batch : r.batches) batch.vertices.clear();
    r.pending = false;
    if (r.framebuffer != 0) r.fb.delete_framebuffers(1, &r.framebuffer);
    if (r.depth != 0) r.fb.delete_renderbuffers(1, &r.depth);
    if (r.surface != 0) glDeleteTextures(1, &r.surface);
    if (r.font != 0) glDeleteTextures(1, &r.font);
    r.framebuffer = r.depth = r.surface = r.font = 0;
    // Every image texture goes with the context.
    ++r.generation;
    r.live_textures = 0;
    r.running = false;
}

void clear_surface() {
    Renderer& r = renderer();
    if (!r.running) return;
    // Whatever is queued would be covered by the clear anyway.
    for (Batch& batch : r.batches) batch.vertices.clear();
    r.pending = false;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    clear_depth();
}

PicturePlacement place_picture(int fb_width, int fb_height) {
    PicturePlacement p;
    const int scale = std::min(fb_width / kDisplayWidth, fb_height / kDisplayHeight);
    if (scale >= 1) {
        p.width = kDisplayWidth * scale;
        p.height = kDisplayHeight * scale;
    } else if (fb_width * kDisplayHeight <= fb_height * kDisplayWidth) {
        // Narrower than 4:3: the width decides. Sizes round to the nearest pixel.
        p.width = fb_width;
        p.height = (fb_width * kDisplayHeight + kDisplayWidth / 2) / kDisplayWidth;
        p.sharp = false;
    } else {
        p.height = fb_height;
        p.width = (fb_height * kDisplayWidth + kDisplayHeight / 2) / kDisplayHeight;
        p.sharp = false;
    }
    p.width = std::max(p.width, 1);
    p.height = std::max(p.height, 1);
    p.left = (fb_width - p.width) / 2;
    p.top = (fb_height - p.height) / 2;
    return p;
}

void render_to_window(int fb_width, int fb_height) {
    Renderer& r = renderer();
    if (!r.running) return;
    flush();
    r.fb.bind_framebuffer(GL_FRAMEBUFFER, 0);
    const PicturePlacement p = place_picture(fb_width, fb_height);
    if (p.width != fb_width || p.height != fb_height) {
        // The bars: a swap may leave the back buffer with any content, so every frame.
        glViewport(0, 0, fb_width, fb_height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Whole-number scales repeat each pixel k x k times; only a picture scaled down is
    // filtered, so that no game pixel simply drops out.
    const GLint filter = p.sharp ? GL_NEAREST : GL_LINEAR;
    // GL counts window rows from the bottom; the surface's row 0 is the picture's top row.
    const int bottom = fb_height - p.top - p.height;
    if (r.fb.blit_framebuffer != nullptr) {
        r.fb.bind_framebuffer(GL_READ_FRAMEBUFFER, r.framebuffer);
        r.fb.blit_framebuffer(0, 0, kDisplayWidth, kDisplayHeight, p.left, bottom + p.height,
                              p.left + p.width, bottom, GL_COLOR_BUFFER_BIT,
                              static_cast<GLenum>(filter));
        set_surface_state();
        return;
    }
    glViewport(p.left, bottom, p.width, p.height);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, r.surface);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    set_surface_state();
}

int live_textures() { return renderer().live_textures; }

}  // namespace x11

void draw_image(const ImageRef& image, float x, float y, int frame) {
    x11::Renderer& r = x11::renderer();
    if (!r.running || !image || frame < 0 || frame >= image->frame_count()) return;
    const DrawState& state = draw_state();
    // The pixel rule places nothing at a position or turn that is not a number.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(state.rotation)) return;
    const GLuint texture = x11::frame_texture(*image, frame);
    const float left = -image->handle_x * state.scale_x;
    const float top = -image->handle_y * state.scale_y;
    const float right = (static_cast<float>(image->width) - image->handle_x) * state.scale_x;
    const float bottom =
        (static_cast<float>(image->height) - image->handle_y) * state.scale_y;
    const bool unscaled = state.scale_x == 1.0f && state.scale_y == 1.0f;
    x11::queue_quad(texture, unscaled, x, y, left, top, right, bottom, state.rotation, 0, 0, 1,
                    1);
}

void draw_text(const std::string& text, float x, float y) {
    x11::Renderer& r = x11::renderer();
    const float rotation = draw_state().rotation;
    if (!r.running || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rotation)) return;
    constexpr float kAtlasWidth = 96.0f * kGlyphWidth;
    float pen = 0;
    for (const char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        if (glyph_rows(code) == nullptr) continue;
        const float u0 = static_cast<float>((code - 32) * kGlyphWidth) / kAtlasWidth;
        const float u1 = u0 + kGlyphWidth / kAtlasWidth;
        // The whole line turns about its start, (x, y).
        x11::queue_quad(r.font, true, x, y, pen, 0, pen + kGlyphWidth, kGlyphHeight, rotation, u0,
                        0, u1, 1);
        pen += kGlyphWidth;
    }
}

}  // namespace platform
