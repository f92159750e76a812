// Saves the whole screen of the X display named by DISPLAY as a PNG file, or
// with -c prints how many pixels are not black.
// Usage: vexa_screenshot FILE.png | vexa_screenshot -c
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>

// Grabs the root window's pixels into client memory, then takes one of two paths: count the
// non-black pixels and print the total, or copy them into a cairo surface and write that as a PNG.
// Exit status is 2 for wrong usage and 1 for a failed step.
int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexa_screenshot FILE.png | -c\n");
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "vexa_screenshot: no display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XWindowAttributes attrs;
  XGetWindowAttributes(display, root, &attrs);
  XImage *image = XGetImage(display, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return 1;
  if (std::string(argv[1]) == "-c") {
    long coloured = 0;
    // Only the low 24 bits count, so a pixel of 0xFF000000 is still black.
    for (int y = 0; y < attrs.height; ++y)
      for (int x = 0; x < attrs.width; ++x) coloured += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    std::printf("%ld\n", coloured);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
  }
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attrs.width, attrs.height);
  unsigned char *data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // The stride is in bytes and may exceed the row's pixels, so the row offset is added before the
  // cast to 32-bit pixels.
  for (int y = 0; y < attrs.height; ++y)
    for (int x = 0; x < attrs.width; ++x)
      reinterpret_cast<uint32_t *>(data + y * stride)[x] = (uint32_t)XGetPixel(image, x, y) & 0xFFFFFF;
  // Cairo must be told about pixels written behind its back.
  cairo_surface_mark_dirty(surface);
  int status = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS ? 0 : 1;
  cairo_surface_destroy(surface);
  XDestroyImage(image);
  XCloseDisplay(display);
  return status;
}
