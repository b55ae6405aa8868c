/*
 * Plain C functions exported by libBmpJniUtilDither.so for other native code.
 *
 * Channel helpers work on packed ARGB words (alpha in bits 24-31, red 16-23,
 * green 8-15, blue 0-7), the layout of Android's Bitmap.getPixels().
 *
 * Window statistics work on a rectangle of a row-major ARGB picture whose row
 * stride is `width` pixels. The rectangle is not checked against the picture:
 * the caller keeps it inside.
 */
#ifndef BMP_JNI_UTIL_DITHER_H
#define BMP_JNI_UTIL_DITHER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A rectangle of pixels: left column, top row, columns, rows. */
typedef struct WindowRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} WindowRect;

int min(int a, int b);  /* b if a > b, else a */
int max(int a, int b);  /* b if a < b, else a */
int alpha(int argb);    /* bits 24-31, 0-255 */
int red(int argb);      /* bits 16-23 */
int green(int argb);    /* bits 8-15 */
int blue(int argb);     /* bits 0-7 */
/* (a << 24) | (r << 16) | (g << 8) | b on unsigned 32-bit values; no masking. */
int ARGB(int a, int r, int g, int b);

/* Text windows: blue channel only; both results are divided by the pixel count
 * twice (sum / N / N). An empty rectangle gives NaN. */
double GetAvgOfWordEnhance(const WindowRect* rect, int32_t width, const uint32_t* pixels);
double GetVarianceOfWordEnhance(const WindowRect* rect, int32_t width, const uint32_t* pixels,
                                double mean);

/* Photo windows: channel 0 = red, 1 = green, 2 = blue, anything else counts
 * nothing; plain mean and population variance about `mean`. `pixels` is the
 * address of the picture's first ARGB word. */
double GetAvgOfImageEnhance(const WindowRect* rect, int32_t width, const uint8_t* pixels,
                            int32_t channel);
double GetVarianceOfImageEnhance(const WindowRect* rect, int32_t width, const uint8_t* pixels,
                                 int32_t channel, double mean);

#ifdef __cplusplus
}
#endif

#endif /* BMP_JNI_UTIL_DITHER_H */
