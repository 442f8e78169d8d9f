#pragma once

// The vector code the text scanners and codecs share: which instructions this processor runs
// (asked once), and the few SSE2 and AVX2 steps they all repeat. Every user keeps a scalar
// path beside its vector ones, and a test holds each vector path to the scalar one.
//
// The AVX2 steps are for functions compiled with __attribute__((target("avx2"))) and called
// only when hasAvx2() says so; they are always inlined into them.

#if defined(__x86_64__) || defined(__i386__)
#define VARNU_VECTOR_X86 1
#include <immintrin.h>
#endif

namespace varnu::vector {

// Whether the processor runs SSSE3 / AVX2; false off x86. Asked once, then a load.
inline bool hasSsse3() {
#ifdef VARNU_VECTOR_X86
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}
inline bool hasAvx2() {
#ifdef VARNU_VECTOR_X86
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// 512-bit registers with byte permutes and multishifts (VBMI): Base64 takes one permute
// per step each way.
inline bool hasAvx512Vbmi() {
#ifdef VARNU_VECTOR_X86
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

// The index of the lowest set lane of a non-zero byte mask.
inline int firstLane(unsigned mask) {
    return __builtin_ctz(mask);
}

#ifdef __SSE2__
inline __m128i load128(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store128(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
// One bit per byte: its top bit.
inline unsigned topBits128(__m128i v) {
    return unsigned(_mm_movemask_epi8(v));
}
// The bytes where a JSON string's plain run stops: a control, '"' or '\\'. The comparison is
// signed, so every byte above 127 stops it too.
inline __m128i jsonStops128(__m128i v) {
    return _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
}
// Sixteen UTF-16 units narrowed to sixteen bytes in order; a unit above 255 saturates to 0
// or 255, both outside ASCII.
inline __m128i narrow128(const char16_t* in) {
    return _mm_packus_epi16(load128(in), load128(in + 8));
}
// Sixteen bytes widened to sixteen UTF-16 units at `out`.
inline void widen128(__m128i bytes, char16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    store128(out, _mm_unpacklo_epi8(bytes, zero));
    store128(out + 8, _mm_unpackhi_epi8(bytes, zero));
}
#endif

#ifdef VARNU_VECTOR_X86
#define VARNU_AVX2_STEP __attribute__((target("avx2"), always_inline)) inline

VARNU_AVX2_STEP __m256i load256(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
VARNU_AVX2_STEP void store256(void* p, __m256i v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}
VARNU_AVX2_STEP unsigned topBits256(__m256i v) {
    return unsigned(_mm256_movemask_epi8(v));
}
VARNU_AVX2_STEP __m256i jsonStops256(__m256i v) {
    return _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), v),
                           _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"')),
                                           _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'))));
}
// Thirty-two UTF-16 units narrowed to thirty-two bytes in order (the pack works per 128-bit
// half, so its quarters are put back in order).
VARNU_AVX2_STEP __m256i narrow256(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}
VARNU_AVX2_STEP __m256i narrow256(const char16_t* in) {
    return narrow256(load256(in), load256(in + 16));
}
// Thirty-two bytes widened to thirty-two UTF-16 units at `out`.
VARNU_AVX2_STEP void widen256(__m256i bytes, char16_t* out) {
    store256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
    store256(out + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
}

#undef VARNU_AVX2_STEP
#endif

}  // namespace varnu::vector
