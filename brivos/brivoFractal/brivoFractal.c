/* Fractal: a fractional Brownian surface made from nothing by spectral synthesis. Random
 * Fourier coefficients whose amplitude falls off as a power of the frequency are given the
 * Hermitian symmetry of a real field and transformed into a 256 x 256 field, which is periodic
 * and so tiles the frame without seams. Three looks turn fields into colour: Color (one field
 * per channel, tinted), Monochrome (one field as grey) and Clouds (one field as white over
 * blue). Buffer 0, free since the plug-in takes no input, holds the complex field. */
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "brivos/random.h"
#include "brivos/state.h"
#include "pluginhost/brivo.h"

#define FIELD 256                     /* samples along each side of the field */
#define FIELD_BYTES (FIELD * FIELD * 8) /* buffer 0 as FIELD x FIELD complex floats */
#define TWO_PI 6.283185307179586

typedef struct Complex {
  float re, im;
} Complex;

void sGauss(int seed);
float Gauss(void);
void FM2D(Complex* X, int n, float h);
void ift2D(Complex* X, int n);
void ift(Complex* X, int stride, int n);
void butterfly(Complex* X, int stride, int bits);
int flip(int value, int bits);
void swap(Complex* a, Complex* b);

BrivoPupControl BrivoPup11 = {0, 3, NULL, {"Color", "Monochrome", "Clouds"}};
BrivoFloatControl BrivoFloat12 = {0.75f, 0.1f, 2.99f, 0.01f, 0, "Fractal Dim %.02f", NULL};
BrivoFloatControl BrivoFloat13 = {0.0f, 0.0f, 1.0f, 0.01f, 0, "Zero Set %.02f", NULL};
BrivoFloatControl BrivoFloat14 = {0.0f, 0.0f, 1.0f, 0.01f, 0, "Random Seed %.02f", NULL};
BrivoColorControl BrivoColor15 = {0x003F7FFFu, NULL, {0, 0}};

/* Zero Set is not kept: it starts at 0 at every load. */
static const BrivoStateField State[] = {BRIVO_STATE(BrivoPup11.value, 4), BRIVO_STATE_FLOAT(BrivoFloat12),
                                        BRIVO_STATE_FLOAT(BrivoFloat14), BRIVO_STATE(BrivoColor15.value, 4)};
#define STATE_FIELDS ((int)(sizeof State / sizeof State[0]))

static float GaussAdd, GaussFac;

/* The approximately normal values of Gauss: the sum of four uniform values, moved to mean 0
 * and scaled to variance 1. */
void sGauss(int seed) {
  GaussAdd = (float)sqrt(12.0);
  GaussFac = (float)(2.0 * GaussAdd / 131068.0); /* 131068 = 4 x 32767 */
  BrivoRandomSeed((uint32_t)seed);
}

float Gauss(void) {
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) sum += (float)BrivoRandom();
  return GaussFac * sum - GaussAdd;
}

/* One coefficient of random phase and of amplitude Gauss() x (i^2 + j^2)^e; the phase's value
 * is drawn before the amplitude's four. */
static Complex coefficient(int i, int j, double e, int zero) {
  const float phase = (float)(TWO_PI * BrivoRandom() / 32767.0);
  float rad = 0.0f;
  if (!zero) rad = (float)(Gauss() * pow((float)i * i + (float)j * j, e));
  Complex c = {(float)(rad * cos(phase)), (float)(rad * sin(phase))};
  return c;
}

static Complex conjugate(Complex c) {
  Complex d = {c.re, -c.im};
  return d;
}

/* Spectral synthesis of an n x n field of parameter h into X, the coefficients mirrored so the
 * transform is real. */
void FM2D(Complex* X, int n, float h) {
  const double e = (h + 1.0) / -2.0;
  for (int i = 0; i <= n / 2; ++i)
    for (int j = 0; j <= n / 2; ++j) {
      X[i + n * j] = coefficient(i, j, e, i == 0 && j == 0);
      const int i0 = i == 0 ? 0 : n - i, j0 = j == 0 ? 0 : n - j;
      X[i0 + n * j0] = conjugate(X[i + n * j]);
    }
  X[n / 2].im = 0.0f;
  X[n * (n / 2)].im = 0.0f;
  X[n / 2 + n * (n / 2)].im = 0.0f;
  for (int i = 1; i <= n / 2 - 1; ++i)
    for (int j = 1; j <= n / 2 - 1; ++j) {
      X[i + n * (n - j)] = coefficient(i, j, e, 0);
      X[(n - i) + n * j] = conjugate(X[i + n * (n - j)]);
    }
  ift2D(X, n);
}

void ift2D(Complex* X, int n) {
  for (int i = 0; i < n; ++i) ift(X + (size_t)i * n, 1, n);
  for (int i = 0; i < n; ++i) ift(X + i, n, n);
}

/* The unnormalised transform of the n = 2^m elements spaced `stride` apart, radix 2 with
 * decimation in frequency: each stage leaves sums in the first half of every group and
 * twiddled differences in the second, and the bit reversal at the end puts them in order. The
 * twiddles are computed where they are used. */
void ift(Complex* X, int stride, int n) {
  float theta = (float)(TWO_PI / n);
  int half = n / 2, blocks = 1, stages = 0;
  while (half >= 1) {
    for (int b = 0; b < blocks; ++b) {
      Complex* group = X + (size_t)b * 2 * half * stride;
      for (int j = 0; j < half; ++j) {
        const float angle = (float)j * theta;
        const float c = (float)cos(angle), s = (float)sin(angle);
        Complex* a = group + (size_t)j * stride;
        Complex* z = group + (size_t)(j + half) * stride;
        const float dre = a->re - z->re, dim = a->im - z->im;
        a->re = a->re + z->re;
        a->im = a->im + z->im;
        z->re = dre * c + dim * s;
        z->im = dim * c - dre * s;
      }
    }
    theta = (float)(theta * 2.0);
    ++stages;
    blocks *= 2;
    half /= 2;
  }
  butterfly(X, stride, stages);
}

/* The bit-reversal permutation of `bits`-bit indices: an index split into its high c and low
 * s bits trades places with the reversal of both halves. */
void butterfly(Complex* X, int stride, int bits) {
  const int s = bits / 2, c = bits - s;
  for (int i = 1; i <= (1 << s) - 1; ++i) {
    const int r = flip(i, c);
    for (int j = 0; j <= r - 1; ++j)
      swap(&X[(size_t)((j << s) + i) * stride], &X[(size_t)((r << s) + flip(j, c)) * stride]);
  }
}

int flip(int value, int bits) {
  int reversed = 0;
  for (int k = 0; k < bits; ++k) reversed = reversed << 1 | (value >> k & 1);
  return reversed;
}

void swap(Complex* a, Complex* b) {
  const Complex t = *a;
  *a = *b;
  *b = t;
}

/* The field's heights as 0 .. 1 over its range, each at least the Zero Set value. */
typedef struct Heights {
  const Complex* field;
  float min, max;
} Heights;

static Heights normalise(const Complex* X) {
  Heights h = {X, X[0].re, X[0].re};
  for (int k = 0; k < FIELD * FIELD; ++k) {
    if (X[k].re > h.max) h.max = X[k].re;
    if (X[k].re < h.min) h.min = X[k].re;
  }
  return h;
}

static float height(const Heights* h, int x, int y) {
  float t = (h->field[x + FIELD * y].re - h->min) / (h->max - h->min);
  if (t < BrivoFloat13.value) t = BrivoFloat13.value;
  return t;
}

/* The tile's pixels of buffer 1, pixel (x, y) at y x width + x. */
static uint8_t* tilePixel(const BrivoInfoStruct* info, int x, int y) {
  return info->Buffers[1] + ((size_t)y * (size_t)info->Width + (size_t)x) * 3;
}

/* Colour: one field for each of red, green and blue (bytes 2, 1, 0), the height scaling the
 * colour control's component. */
static void colorLook(const BrivoInfoStruct* info, Complex* X) {
  static const int byte[3] = {2, 1, 0};
  for (int channel = 0; channel < 3; ++channel) {
    FM2D(X, FIELD, BrivoFloat12.value);
    const Heights h = normalise(X);
    const float component = (float)(BrivoColor15.value >> (8 * channel) & 0xFFu);
    for (int y = 0; y < FIELD; ++y)
      for (int x = 0; x < FIELD; ++x) tilePixel(info, x, y)[byte[channel]] = (uint8_t)(component * height(&h, x, y));
  }
}

/* Monochrome: one field as grey; Clouds: the same grey in red and green over full blue. */
static void greyLook(const BrivoInfoStruct* info, Complex* X, int clouds) {
  FM2D(X, FIELD, BrivoFloat12.value);
  const Heights h = normalise(X);
  for (int y = 0; y < FIELD; ++y)
    for (int x = 0; x < FIELD; ++x) {
      uint8_t* p = tilePixel(info, x, y);
      const uint8_t grey = (uint8_t)(height(&h, x, y) * 255.0);
      p[2] = p[1] = grey;
      p[0] = clouds ? 255 : grey;
    }
}

/* The tile repeated over the rest of the frame: the first rows are completed along x, and
 * every later row is a copy of the completed row it repeats. */
static void tile(const BrivoInfoStruct* info) {
  const size_t row = (size_t)info->Width * 3;
  for (int y = 0; y < FIELD; ++y) {
    uint8_t* p = tilePixel(info, 0, y);
    for (size_t k = (size_t)FIELD * 3; k < row; ++k) p[k] = p[k - (size_t)FIELD * 3];
  }
  for (int y = FIELD; y < info->Height; ++y) memcpy(tilePixel(info, 0, y), tilePixel(info, 0, y % FIELD), row);
}

int32_t BrivoInitialise(BrivoInfoStruct info) {
  BrivoStateRead(info.SetupPath, State, STATE_FIELDS);
  return BRIVO_MODE_INTERACTIVE;
}

int32_t BrivoClips(void) { return 0; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  memset(info.Buffers[1], 0, (size_t)info.Width * (size_t)info.Height * 3);
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  /* The field fills buffer 0 and the tile the first 256 rows and columns of buffer 1; frame
   * buffers hold 4 bytes a pixel. */
  if (info.Width < FIELD || info.Height < FIELD) brivoError("frame smaller than 256 x 256");
  if ((int64_t)info.PixelCount * 4 < FIELD_BYTES) brivoError("frame smaller than 131072 pixels");
  Complex* X = (Complex*)(void*)info.Buffers[0];
  const int seed = (int)(BrivoFloat14.value * 32767.0f);
  switch (BrivoPup11.value) {
    case 0:
      sGauss(seed);
      colorLook(&info, X);
      break;
    case 1:
    case 2:
      sGauss(seed);
      greyLook(&info, X, BrivoPup11.value == 2);
      break;
    default:
      break; /* nothing generated: the cleared tile is repeated */
  }
  tile(&info);
  return info.Buffers[1];
}

void BrivoUnInitialise(BrivoInfoStruct info) { BrivoStateWrite(info.SetupPath, State, STATE_FIELDS); }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
