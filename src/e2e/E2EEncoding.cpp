#include "e2e/E2EEncoding.h"

#include <array>
#include <cstring>

#include "platform/Crypto.h"
#include "platform/Diagnostics.h"
#include "platform/Hex.h"
#include "platform/VectorCode.h"

namespace varnu {
QString e2eHexLowercase(QByteArrayView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar* p = out.data();
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *p++ = QLatin1Char(digits[b >> 4]);
        *p++ = QLatin1Char(digits[b & 0x0f]);
    }
    return out;
}

std::optional<QByteArray> e2eHex(QStringView text) {
    // Works on the UTF-8 bytes: a non-ASCII character is never a hex digit, and its
    // several bytes count towards the length like the reference behaviour does.
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() % 2 != 0)
        return std::nullopt;
    QByteArray out(utf8.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = hexDigitValue(static_cast<unsigned char>(utf8[2 * i]));
        const int lo = hexDigitValue(static_cast<unsigned char>(utf8[2 * i + 1]));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit group, so each three bytes take two look-ups.
const std::array<std::array<char16_t, 2>, 4096>& base64Pairs() {
    static const auto table = [] {
        std::array<std::array<char16_t, 2>, 4096> t;
        for (int i = 0; i < 4096; ++i)
            t[i] = {char16_t(kAlphabet[i >> 6]), char16_t(kAlphabet[i & 63])};
        return t;
    }();
    return table;
}

// For each of the four positions of a group, the 6-bit value already shifted into place;
// a character outside the alphabet sets bit 24, which no valid group reaches.
constexpr quint32 kInvalid = 1u << 24;
const std::array<std::array<quint32, 256>, 4>& base64Shifted() {
    static const auto table = [] {
        std::array<std::array<quint32, 256>, 4> t;
        for (auto& row : t)
            row.fill(kInvalid);
        for (quint32 i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            t[0][c] = i << 18;
            t[1][c] = i << 12;
            t[2][c] = i << 6;
            t[3][c] = i;
        }
        return t;
    }();
    return table;
}

#ifdef VARNU_VECTOR_X86
#define VARNU_BASE64_SSSE3 1

// Text is written and read either as UTF-16 (QString) or as bytes (the UTF-8 of a frame):
// `Unit` is char16_t or unsigned char. Narrowing a UTF-16 step to bytes saturates anything
// above 255 to 255, which is outside the alphabet like every byte above 127.
//
// Twelve bytes into sixteen characters per step, sixteen bytes read: the caller leaves at
// least four bytes after the last step. Answers how many input bytes were consumed.
template <typename Unit>
__attribute__((target("ssse3"))) qsizetype encodeSsse3(const unsigned char* in, qsizetype n,
                                                       Unit* out) {
    const __m128i lut =
        _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    qsizetype i = 0;
    for (; i + 16 <= n; i += 12, out += 16) {
        __m128i v = vector::load128(in + i);
        // Spread each three bytes over four 32-bit lanes' worth of 6-bit fields.
        v = _mm_shuffle_epi8(v, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
        const __m128i t0 = _mm_and_si128(v, _mm_set1_epi32(0x0FC0FC00));
        const __m128i t1 = _mm_mulhi_epu16(t0, _mm_set1_epi32(0x04000040));
        const __m128i t2 = _mm_and_si128(v, _mm_set1_epi32(0x003F03F0));
        const __m128i t3 = _mm_mullo_epi16(t2, _mm_set1_epi32(0x01000010));
        const __m128i values = _mm_or_si128(t1, t3);
        // 0..25 -> +65, 26..51 -> +71, 52..61 -> -4, 62 -> -19, 63 -> -16.
        __m128i index = _mm_subs_epu8(values, _mm_set1_epi8(51));
        index = _mm_sub_epi8(index, _mm_cmpgt_epi8(values, _mm_set1_epi8(25)));
        const __m128i text = _mm_add_epi8(values, _mm_shuffle_epi8(lut, index));
        if constexpr (sizeof(Unit) == 2)
            vector::widen128(text, out);
        else
            vector::store128(out, text);
    }
    return i;
}

// Sixteen characters into twelve bytes per step, stopping before any group that holds a
// character outside the alphabet (a unit above 255 saturates to 0 or 255, both outside);
// the scalar loop then takes over and refuses it. Answers how many characters were used.
template <typename Unit>
__attribute__((target("ssse3"))) qsizetype decodeSsse3(const Unit* in, qsizetype n,
                                                       unsigned char* out) {
    const __m128i lutLo = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                        0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i lutHi = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                        0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m128i lutRoll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i mask2F = _mm_set1_epi8(0x2F);
    const __m128i zero = _mm_setzero_si128();
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16, out += 12) {
        __m128i v;
        if constexpr (sizeof(Unit) == 2)
            v = vector::narrow128(in + i);
        else
            v = vector::load128(in + i);
        const __m128i hiNibbles = _mm_and_si128(_mm_srli_epi32(v, 4), mask2F);
        const __m128i loNibbles = _mm_and_si128(v, mask2F);
        const __m128i hi = _mm_shuffle_epi8(lutHi, hiNibbles);
        const __m128i lo = _mm_shuffle_epi8(lutLo, loNibbles);
        if (vector::topBits128(_mm_cmpeq_epi8(_mm_and_si128(lo, hi), zero)) != 0xFFFF)
            break;
        const __m128i eq2F = _mm_cmpeq_epi8(v, mask2F);
        v = _mm_add_epi8(v, _mm_shuffle_epi8(lutRoll, _mm_add_epi8(eq2F, hiNibbles)));
        // Four 6-bit values -> one 24-bit group per 32-bit lane, then the bytes in order.
        v = _mm_maddubs_epi16(v, _mm_set1_epi32(0x01400140));
        v = _mm_madd_epi16(v, _mm_set1_epi32(0x00011000));
        v = _mm_shuffle_epi8(v,
                             _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
        alignas(16) unsigned char bytes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
        std::memcpy(out, bytes, 12);
    }
    return i;
}

// The same two steps as below on twice the width: each 128-bit half works on its own
// twelve bytes / sixteen characters.
template <typename Unit>
__attribute__((target("avx2"))) qsizetype encodeAvx2(const unsigned char* in, qsizetype n,
                                                     Unit* out) {
    const __m256i lut = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0));
    const __m256i spread = _mm256_broadcastsi128_si256(
        _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
    qsizetype i = 0;
    for (; i + 28 <= n; i += 24, out += 32) {
        const __m128i lo = vector::load128(in + i);
        const __m128i hi = vector::load128(in + i + 12);
        __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        v = _mm256_shuffle_epi8(v, spread);
        const __m256i t0 = _mm256_and_si256(v, _mm256_set1_epi32(0x0FC0FC00));
        const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
        const __m256i t2 = _mm256_and_si256(v, _mm256_set1_epi32(0x003F03F0));
        const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(t1, t3);
        __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
        const __m256i text = _mm256_add_epi8(values, _mm256_shuffle_epi8(lut, index));
        if constexpr (sizeof(Unit) == 2)
            vector::widen256(text, out);
        else
            vector::store256(out, text);
    }
    return i;
}

template <typename Unit>
__attribute__((target("avx2"))) qsizetype decodeAvx2(const Unit* in, qsizetype n,
                                                     unsigned char* out) {
    const __m256i lutLo =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                  0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A));
    const __m256i lutHi =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                                  0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10));
    const __m256i lutRoll = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m256i pack = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    const __m256i zero = _mm256_setzero_si256();
    qsizetype i = 0;
    // Each half's twelve bytes go out as one sixteen-byte store, the second overwriting the
    // first's four spare bytes: so the loop stops while the answer still has room after them.
    for (; i + 40 <= n; i += 32, out += 24) {
        __m256i v;
        if constexpr (sizeof(Unit) == 2)
            v = vector::narrow256(in + i);
        else
            v = vector::load256(in + i);
        const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(v, 4), mask2F);
        const __m256i loNibbles = _mm256_and_si256(v, mask2F);
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, loNibbles);
        if (vector::topBits256(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), zero)) != ~0u)
            break;
        const __m256i eq2F = _mm256_cmpeq_epi8(v, mask2F);
        v = _mm256_add_epi8(v, _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(eq2F, hiNibbles)));
        v = _mm256_maddubs_epi16(v, _mm256_set1_epi32(0x01400140));
        v = _mm256_madd_epi16(v, _mm256_set1_epi32(0x00011000));
        v = _mm256_shuffle_epi8(v, pack);
        vector::store128(out, _mm256_castsi256_si128(v));
        vector::store128(out + 12, _mm256_extracti128_si256(v, 1));
    }
    return i;
}

#define VARNU_AVX512_STEP __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// Every lane: the masked forms with a zeroed rest, whose plain forms start from an
// undefined register that some compilers warn about.
constexpr __mmask64 kAll = ~__mmask64(0);

// Forty-eight bytes into sixty-four characters per step: one permute puts each three bytes
// into a 32-bit lane as b,a,c,b, one multishift picks the four 6-bit fields of every lane
// into bytes (their top two bits are left over and ignored), and one permute maps the fields
// through the alphabet. Reads exactly the bytes it consumes. Answers how many were consumed.
template <typename Unit>
VARNU_AVX512_STEP qsizetype encodeAvx512(const unsigned char* in, qsizetype n, Unit* out) {
    const __m512i spread =
        _mm512_setr_epi32(0x01020001, 0x04050304, 0x07080607, 0x0a0b090a, 0x0d0e0c0d, 0x10110f10,
                          0x13141213, 0x16171516, 0x191a1819, 0x1c1d1b1c, 0x1f201e1f, 0x22232122,
                          0x25262425, 0x28292728, 0x2b2c2a2b, 0x2e2f2d2e);
    const __m512i fields = _mm512_set1_epi64(0x3036242a1016040a);
    const __m512i alphabet = _mm512_loadu_si512(kAlphabet);
    constexpr __mmask64 k48 = (__mmask64(1) << 48) - 1;
    qsizetype i = 0;
    for (; i + 48 <= n; i += 48, out += 64) {
        const __m512i v =
            _mm512_maskz_permutexvar_epi8(kAll, spread, _mm512_maskz_loadu_epi8(k48, in + i));
        const __m512i text = _mm512_maskz_permutexvar_epi8(
            kAll, _mm512_maskz_multishift_epi64_epi8(kAll, fields, v), alphabet);
        if constexpr (sizeof(Unit) == 2) {
            _mm512_storeu_si512(out, _mm512_maskz_cvtepu8_epi16(
                                         ~0u, _mm512_maskz_extracti64x4_epi64(0xFF, text, 0)));
            _mm512_storeu_si512(out + 32, _mm512_maskz_cvtepu8_epi16(
                                              ~0u, _mm512_maskz_extracti64x4_epi64(0xFF, text, 1)));
        } else {
            _mm512_storeu_si512(out, text);
        }
    }
    return i;
}

// Each ASCII character's 6-bit value, 0x80 for those outside the alphabet.
constexpr std::array<unsigned char, 128> kDecodeTable = [] {
    std::array<unsigned char, 128> t{};
    for (auto& v : t)
        v = 0x80;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return t;
}();

// Sixty-four characters into forty-eight bytes per step: one two-table permute maps the
// characters (a byte above 127, or one mapped to 0x80, stops the loop before its step), two
// multiply-adds join four fields into 24 bits per lane and one permute packs the lanes'
// bytes in order. Writes exactly the bytes it produces. Answers the characters used.
VARNU_AVX512_STEP qsizetype decodeAvx512(const unsigned char* in, qsizetype n, unsigned char* out) {
    const __m512i low = _mm512_loadu_si512(kDecodeTable.data());
    const __m512i high = _mm512_loadu_si512(kDecodeTable.data() + 64);
    alignas(64) static constexpr std::array<unsigned char, 64> kPack = [] {
        std::array<unsigned char, 64> t{};
        for (int j = 0; j < 48; ++j)
            t[j] = static_cast<unsigned char>(j / 3 * 4 + 2 - j % 3);
        return t;
    }();
    const __m512i pack = _mm512_load_si512(kPack.data());
    constexpr __mmask64 k48 = (__mmask64(1) << 48) - 1;
    qsizetype i = 0;
    for (; i + 64 <= n; i += 64, out += 48) {
        const __m512i text = _mm512_loadu_si512(in + i);
        __m512i v = _mm512_permutex2var_epi8(low, text, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(v, text)) != 0)
            break;
        v = _mm512_maskz_maddubs_epi16(~0u, v, _mm512_set1_epi32(0x01400140));
        v = _mm512_maskz_madd_epi16(0xFFFF, v, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out, k48, _mm512_maskz_permutexvar_epi8(kAll, pack, v));
    }
    return i;
}

// Thirty-two units a step while they are all ASCII; answers how many were narrowed. The
// test is on the units themselves: packing reads them as signed, so a surrogate would come
// out as a NUL byte.
__attribute__((target("avx2"))) qsizetype narrowAsciiAvx2(const char16_t* in, qsizetype n,
                                                          char* out) {
    const __m256i nonAscii = _mm256_set1_epi16(short(0xFF80));
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = vector::load256(in + i);
        const __m256i b = vector::load256(in + i + 16);
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), nonAscii))
            break;
        vector::store256(out + i, vector::narrow256(a, b));
    }
    return i;
}
#endif

// The vector steps the processor has, then the scalar tail: the same answer at every level.
template <typename Unit>
void encodeInto(QByteArrayView bytes, Unit* o, E2ESimd simd) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#ifdef VARNU_BASE64_SSSE3
    if (simd >= E2ESimd::avx512 && vector::hasAvx512Vbmi()) {
        i = encodeAvx512(p, n, o);
        o += i / 3 * 4;
    }
    if (simd >= E2ESimd::avx2 && vector::hasAvx2()) {
        const qsizetype done = encodeAvx2(p + i, n - i, o);
        i += done;
        o += done / 3 * 4;
    }
    if (simd >= E2ESimd::sse && vector::hasSsse3()) {
        const qsizetype done = encodeSsse3(p + i, n - i, o);
        i += done;
        o += done / 3 * 4;
    }
#else
    Q_UNUSED(simd);
#endif
    const auto& pairs = base64Pairs();
    for (; i + 3 <= n; i += 3) {
        const quint32 triple = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2];
        const auto& a = pairs[triple >> 12];
        const auto& b = pairs[triple & 0xfff];
        o[0] = Unit(a[0]);
        o[1] = Unit(a[1]);
        o[2] = Unit(b[0]);
        o[3] = Unit(b[1]);
        o += 4;
    }
    if (i < n) {
        const quint32 triple = (quint32(p[i]) << 16) | (i + 1 < n ? quint32(p[i + 1]) << 8 : 0);
        *o++ = Unit(kAlphabet[(triple >> 18) & 63]);
        *o++ = Unit(kAlphabet[(triple >> 12) & 63]);
        *o++ = i + 1 < n ? Unit(kAlphabet[(triple >> 6) & 63]) : Unit('=');
        *o++ = Unit('=');
    }
}

// Table-driven, branch-free and strict: the frames carry 22 KB Base64 texts, decoded once
// per chunk. A unit at or above 256 is caught by its high byte, the rest by the invalid bit
// of the tables; "=" is outside the alphabet, so it is only accepted as the padding counted
// here.
template <typename Unit>
bool decodeInto(const Unit* p, qsizetype n, QByteArray& out, E2ESimd simd) {
    const auto& t = base64Shifted();
    out.resize(0);
    if (n % 4 != 0)
        return false;
    if (n == 0)
        return true;
    const qsizetype padding = p[n - 1] != Unit('=') ? 0 : (p[n - 2] == Unit('=') ? 2 : 1);
    out.resize((n / 4) * 3 - padding);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const qsizetype full = padding ? n - 4 : n;
    quint32 bad = 0;
    qsizetype i = 0;
#ifdef VARNU_BASE64_SSSE3
    if constexpr (sizeof(Unit) == 1) {
        if (simd >= E2ESimd::avx512 && vector::hasAvx512Vbmi()) {
            i = decodeAvx512(p, full, o);
            o += i / 4 * 3;
        }
    }
    if (simd >= E2ESimd::avx2 && vector::hasAvx2()) {
        const qsizetype done = decodeAvx2(p + i, full - i, o);
        i += done;
        o += done / 4 * 3;
    }
    if (simd >= E2ESimd::sse && vector::hasSsse3()) {
        const qsizetype done = decodeSsse3(p + i, full - i, o);
        i += done;
        o += done / 4 * 3;
    }
#else
    Q_UNUSED(simd);
#endif
    for (; i < full; i += 4) {
        const quint32 a = p[i], b = p[i + 1], c = p[i + 2], d = p[i + 3];
        const quint32 triple = t[0][a & 0xff] | t[1][b & 0xff] | t[2][c & 0xff] | t[3][d & 0xff];
        bad |= triple | ((a | b | c | d) >> 8 << 24);
        o[0] = static_cast<unsigned char>(triple >> 16);
        o[1] = static_cast<unsigned char>(triple >> 8);
        o[2] = static_cast<unsigned char>(triple);
        o += 3;
    }
    if (padding) {
        const quint32 a = p[n - 4], b = p[n - 3], c = padding == 2 ? quint32('A') : p[n - 2];
        const quint32 triple = t[0][a & 0xff] | t[1][b & 0xff] | t[2][c & 0xff];
        bad |= triple | ((a | b | c) >> 8 << 24);
        *o++ = static_cast<unsigned char>(triple >> 16);
        if (padding == 1)
            *o++ = static_cast<unsigned char>(triple >> 8);
    }
    if (bad >> 24) {
        out.resize(0);
        return false;
    }
    return true;
}

}  // namespace

QByteArray e2eUtf8(QStringView text) {
    qsizetype done = 0;
    QByteArray out;
#ifdef VARNU_BASE64_SSSE3
    if (vector::hasAvx2() && text.size() >= 32) {
        out.resize(text.size());
        done = narrowAsciiAvx2(text.utf16(), text.size(), out.data());
        out.truncate(done);
    }
#endif
    if (done == text.size())
        return out;
    // The first unit left is not ASCII, so never the second half of a surrogate pair.
    if (done == 0)
        return text.toUtf8();
    out.append(text.mid(done).toUtf8());
    return out;
}

E2ESimd e2eSimdBest() {
#ifdef VARNU_BASE64_SSSE3
    if (vector::hasAvx512Vbmi())
        return E2ESimd::avx512;
    if (vector::hasAvx2())
        return E2ESimd::avx2;
    if (vector::hasSsse3())
        return E2ESimd::sse;
#endif
    return E2ESimd::scalar;
}

QString e2eBase64(QByteArrayView bytes) {
    return e2eBase64(bytes, E2ESimd::avx512);
}

QString e2eBase64(QByteArrayView bytes, E2ESimd simd) {
    QString out(e2eBase64Length(bytes.size()), Qt::Uninitialized);
    e2eBase64Into(bytes, reinterpret_cast<char16_t*>(out.data()), simd);
    return out;
}

void e2eBase64Into(QByteArrayView bytes, char16_t* o) {
    encodeInto(bytes, o, E2ESimd::avx512);
}

void e2eBase64Into(QByteArrayView bytes, char16_t* o, E2ESimd simd) {
    encodeInto(bytes, o, simd);
}

void e2eBase64Into(QByteArrayView bytes, char* o) {
    encodeInto(bytes, reinterpret_cast<unsigned char*>(o), E2ESimd::avx512);
}

void e2eBase64Into(QByteArrayView bytes, char* o, E2ESimd simd) {
    encodeInto(bytes, reinterpret_cast<unsigned char*>(o), simd);
}

std::optional<QByteArray> e2eBase64Decode(QStringView text) {
    return e2eBase64Decode(text, E2ESimd::avx512);
}

std::optional<QByteArray> e2eBase64Decode(QStringView text, E2ESimd simd) {
    QByteArray out;
    if (!e2eBase64DecodeInto(text, out, simd))
        return std::nullopt;
    return out;
}

qsizetype e2eBase64DecodeBlocks(const char* in, qsizetype n, unsigned char* out) {
#ifdef VARNU_BASE64_SSSE3
    const auto* text = reinterpret_cast<const unsigned char*>(in);
    qsizetype done = 0;
    if (vector::hasAvx512Vbmi())
        done = decodeAvx512(text, n, out);
    if (vector::hasAvx2())
        done += decodeAvx2(text + done, n - done, out + done / 4 * 3);
    return done;
#else
    Q_UNUSED(in);
    Q_UNUSED(n);
    Q_UNUSED(out);
#endif
    return 0;
}

bool e2eBase64DecodeInto(QStringView text, QByteArray& out) {
    return decodeInto(text.utf16(), text.size(), out, E2ESimd::avx512);
}

bool e2eBase64DecodeInto(QStringView text, QByteArray& out, E2ESimd simd) {
    return decodeInto(text.utf16(), text.size(), out, simd);
}

bool e2eBase64DecodeInto(QByteArrayView text, QByteArray& out) {
    return decodeInto(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out,
                      E2ESimd::avx512);
}

bool e2eBase64DecodeInto(QByteArrayView text, QByteArray& out, E2ESimd simd) {
    return decodeInto(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, simd);
}

QString e2eBase64URL(QByteArrayView bytes) {
    QString text = e2eBase64(bytes);
    text.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
    return text;
}

std::optional<QByteArray> e2eBase64URLDecode(QStringView text) {
    QString standard = text.toString();
    standard.replace(u'-', u'+').replace(u'_', u'/');
    while (standard.size() % 4 != 0)
        standard.append(u'=');
    return e2eBase64Decode(standard);
}

QString e2eFingerprint(QByteArrayView publicKey) {
    return e2eHexLowercase(Crypto::sha256(publicKey));
}

QString E2EFingerprint::grouped(const QString& fingerprint) {
    if (fingerprint.size() != 64)
        return fingerprint;
    QString out;
    out.reserve(77);
    for (int group = 0; group < 8; ++group) {
        if (group == 4)
            out += u'\n';
        else if (group > 0)
            out += QStringLiteral("  ");
        out += fingerprint.mid(group * 8, 8);
    }
    return out;
}

void E2ELog::note(const QString& message) {
    Diagnostics::line(QStringLiteral("[varnu/e2e] "), message);
}

}  // namespace varnu
