// 4 x 4 homogeneous matrices built in memory with the conventions of the IRIS GL
// transformation calls (row vectors, translation in row 3, angles in tenths of a degree
// except mh3d_gl_rot), so that callers can compute what GL would load without the pipeline.
// Every builder overwrites all 16 elements; products go through a temporary, so a result may
// be one of its operands.
#pragma once

#include <cstdint>

// As a parameter this array decays to a pointer to rows of four floats, and it can be neither
// returned nor assigned, so results travel through out arguments. Elements are m[row][column]: a
// translation by (2, 3, 4) sits in m[3][0] to m[3][2].
typedef float mh3d_matrix[4][4];
struct H3D {
  float x, y, z, w;
};

void mh3d_gl_translate(float x, float y, float z, mh3d_matrix out);
void mh3d_gl_scale(float x, float y, float z, mh3d_matrix out);
// Degrees here, integer tenths in mh3d_gl_rotate: a quarter turn is 90.0f in one and 900 in the
// other, and int and float convert silently if the two are mixed up.
void mh3d_gl_rot(float degrees, char axis, mh3d_matrix out);
void mh3d_gl_rotate(int32_t tenths, char axis, mh3d_matrix out);
void mh3d_gl_ortho2(float left, float right, float bottom, float top, mh3d_matrix out);
void mh3d_gl_ortho(float left, float right, float bottom, float top, float near_, float far_,
                   mh3d_matrix out);
void mh3d_gl_perspective(int32_t fovy, float aspect, float near_, float far_, mh3d_matrix out);
void mh3d_gl_window(float left, float right, float bottom, float top, float near_, float far_,
                    mh3d_matrix out);
void stereo_frustum(int32_t fovy, float aspect, float near_, float far_, float convergence,
                    float eye, float* left, float* right, float* bottom, float* top);
void stereo_perspective(int32_t fovy, float aspect, float near_, float far_, float convergence,
                        float eye);
void mh3d_stereo_perspective(int32_t fovy, float aspect, float near_, float far_,
                             float convergence, float eye, mh3d_matrix out);
void mh3d_normalized_zoom_pan(float panX, float panY, float zoom, mh3d_matrix out);
void mh3d_viewport_zoom_pan(float x, float y, float panX, float panY, float zoom,
                            const float viewport[4], float* outX, float* outY, mh3d_matrix out);
void viewport_to_normalized_v2d(float x, float y, const float viewport[4], float* nx, float* ny);
void v2d_normalized_to_viewport(float nx, float ny, const float viewport[4], float* x, float* y);
// H3D stores floats, which hold integers exactly only up to 2^24, so a larger z may lose its low
// bits: 16777217 becomes 16777216.
void viewport_to_normalized_vh3d(int16_t x, int16_t y, int32_t z, const float viewport[4],
                                 int32_t zMin, int32_t zMax, H3D* out);
void vh3d_normalized_to_viewport(const H3D* h, const float viewport[4], int32_t zMin,
                                 int32_t zMax, int16_t* x, int16_t* y, int32_t* z);
void mh3d_gl_polarview(float distance, int32_t azimuth, int32_t incidence, int32_t twist,
                       mh3d_matrix out);
void mh3d_gl_lookat(float ex, float ey, float ez, float px, float py, float pz, int32_t twist,
                    mh3d_matrix out);
void mh3d_add(mh3d_matrix out, const mh3d_matrix a, const mh3d_matrix b);
void mh3d_sub(mh3d_matrix out, const mh3d_matrix a, const mh3d_matrix b);
void mh3d_scale(mh3d_matrix out, float s, const mh3d_matrix a);
// Order matters: with row vectors the left factor acts first, so a translation as a and a rotation
// as b moves a point, then turns it.
void mh3d_mul(mh3d_matrix out, const mh3d_matrix a, const mh3d_matrix b);
float mh3d_determinant(const mh3d_matrix m);
float mh3d_cofactor(const mh3d_matrix m, int row, int column);
// The caller supplies the determinant, normally from mh3d_determinant on the same m, and can test
// it first: a matrix whose determinant is zero has no inverse.
void mh3d_invert(mh3d_matrix out, float determinant, const mh3d_matrix m);
void mh3d_transpose(mh3d_matrix out, const mh3d_matrix m);
void mh3d_transform_point_H3D(H3D* out, const mh3d_matrix m, const H3D* p);
// In a row-vector product w multiplies row 3, so a translation shifts an element with w = 1 and
// leaves one with w = 0 unchanged.
void mh3d_transform_vector_H3D(H3D* out, const mh3d_matrix m, const H3D* v);
void mh3d_transform_point_3D(float out[3], const mh3d_matrix m, const float p[3]);
void mh3d_transform_vector_3D(float out[3], const mh3d_matrix m, const float v[3]);
