/* The bulk loops of the exe's copies and fills for processors and systems
   that run SSE2, in memory_sse2.c, the one file of them compiled for it.
   memory.c calls them only after processorRunsSse2() has said yes, with the
   destination aligned to 16 bytes and a count that is a multiple of 64. */
#pragma once

#include <stddef.h>

/* Copies n bytes from s to d, lowest address first: right also when d lies
   below s in the same buffer. */
void copyUpSse2(unsigned char* d, const unsigned char* s, size_t n);

/* Copies the n bytes that end at s to the n bytes that end at d, highest
   address first: right also when d lies above s in the same buffer. */
void copyDownSse2(unsigned char* dEnd, const unsigned char* sEnd, size_t n);

void fillSse2(unsigned char* d, unsigned char value, size_t n);
