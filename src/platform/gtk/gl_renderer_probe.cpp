#include "platform/gtk/gl_renderer_probe.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <filesystem>
#include <system_error>

namespace hm::gtk {
namespace {

// Hardware GL needs a GPU device node: DRM (Mesa, NVIDIA's DRM module), NVIDIA's own, or WSL's.
// Without one, the only GL is a software one, and loading it here to ask would cost a few hundred
// milliseconds and the renderer's memory for nothing.
bool has_gpu_device() {
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidia0", error) || std::filesystem::exists("/dev/dxg", error))
    return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return false;  // no /dev/dri at all counts as none: the error is the answer
}

std::optional<std::string> renderer_on(EGLDisplay egl) {
  if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) return std::nullopt;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglChooseConfig(egl, config_attributes, &config, 1, &count) == EGL_FALSE || count < 1) {
    return std::nullopt;
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  const EGLint surface_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(egl, config, surface_attributes);
  std::optional<std::string> renderer;
  if (surface != EGL_NO_SURFACE && eglMakeCurrent(egl, surface, surface, context) == EGL_TRUE) {
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
      renderer = std::string(name);
    }
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
  eglDestroyContext(egl, context);
  return renderer;
}

}  // namespace

std::optional<std::string> probe_gl_renderer() {
  if (!has_gpu_device()) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  EGLDisplay egl = EGL_NO_DISPLAY;
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    // Naming the platform spares EGL guessing what kind of native display it was given.
    egl = epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_x11")
              ? eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT, xdisplay, nullptr)
              : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(xdisplay));
  } else {
    egl = eglGetDisplay(EGL_DEFAULT_DISPLAY);  // another GDK backend: the driver's own choice
  }
  if (egl == EGL_NO_DISPLAY) return std::nullopt;
  if (eglInitialize(egl, nullptr, nullptr) == EGL_FALSE) return std::nullopt;
  std::optional<std::string> renderer = renderer_on(egl);
  eglTerminate(egl);
  eglReleaseThread();
  return renderer;
}

}  // namespace hm::gtk
