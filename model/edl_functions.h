// The flat interface of the desktop's EDL menu over one current edit decision list.
#pragma once

#include <cstddef>

#include "model/edl.h"

// Every text result is copied, cut to fit, into the caller's buffer of `size` bytes; the
// default is the longest field the menu shows (19 characters and the terminator).
constexpr size_t EdlTextSize = 20;

int parse_edl(const char* file);
void edl_set_sort_mode(int mode);
int edl_get_sort_mode();
void edl_top();
int edl_next_event();
int edl_empty();
int edl_end();
int edl_get_event_num();
char* edl_get_reel(char* buffer, size_t size = EdlTextSize);
char* edl_get_channels(char* buffer, size_t size = EdlTextSize);
char* edl_get_effect_type(char* buffer, size_t size = EdlTextSize);
char* edl_get_effect_param(char* buffer, size_t size = EdlTextSize);
long edl_get_effect_length();
long edl_get_effect_layer_length();
char* edl_get_sin(char* buffer, size_t size = EdlTextSize);
char* edl_get_sout(char* buffer, size_t size = EdlTextSize);
char* edl_get_rin(char* buffer, size_t size = EdlTextSize);
char* edl_get_rout(char* buffer, size_t size = EdlTextSize);
char* edl_get_duration(char* buffer, size_t size = EdlTextSize);
int edl_get_speed(float* speed);
void edl_set_speed(float* speed);
FrameCodeModes edl_get_source_fcm();
FrameCodeModes edl_get_rec_fcm();
int edl_multi_layered();
int edl_next_multi_layered();
void edl_set_clipid(int id);
int edl_get_clipid();
void edl_goto_page(int page, int pageSize);
int edl_get_nb_events();
// Destroys the current list (at the end of a session, and between tests).
void edl_release();
