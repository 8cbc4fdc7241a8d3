// The AVX2 scoring loop: a cheap lower bound of each candidate's first terms sets most candidates aside at once;
// the survivors are scored exactly, one by one, in their original order.
#include "fill/core/fast/Avx2Kernel.h"

#include "fill/core/Random.h"

#include <immintrin.h>

#include <algorithm>

#define VOSKA_AVX2 __attribute__((target("avx2")))

namespace voska::fill {

BoundTable BuildBoundTable(const CostTable& cost)
{
    auto units = [&](int d) { return static_cast<std::uint8_t>(cost[kCostTableOffset + d] / kBoundUnit); };
    BoundTable t{};
    for (int h = 0; h < 16; ++h) {
        t.small[h] = units(h);
        t.medium[h] = h == 0 ? 0 : units(4 * h + 12);
        t.large[h] = h == 0 || 16 * h + 60 > 255 ? 0 : units(16 * h + 60);
    }
    return t;
}

bool Avx2Kernel::BuildTables(const CostTable& cost, Tables& tables)
{
    tables = BuildBoundTable(cost);
    return true;
}

bool Avx2Available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

namespace {

struct Bounds {
    VOSKA_AVX2 explicit Bounds(const BoundTable& t)
        : small(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.small))))
        , medium(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.medium))))
        , large(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.large))))
    {
    }

    // At most the cost of the neighbour with this colour against each lane's source word.
    VOSKA_AVX2 __m256i Term(__m256i w, std::uint32_t colour) const
    {
        const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
        const __m256i d = _mm256_sub_epi8(_mm256_max_epu8(w, c), _mm256_min_epu8(w, c));
        const __m256i lowBits6 = _mm256_set1_epi8(0x3F);
        const __m256i lowBits4 = _mm256_set1_epi8(0x0F);
        const __m256i s = _mm256_shuffle_epi8(small, _mm256_min_epu8(d, lowBits4));
        const __m256i mediumIndex = _mm256_and_si256(
            _mm256_srli_epi16(_mm256_adds_epu8(_mm256_subs_epu8(d, _mm256_set1_epi8(15)), _mm256_set1_epi8(3)), 2), lowBits6);
        const __m256i m = _mm256_shuffle_epi8(medium, _mm256_min_epu8(mediumIndex, lowBits4));
        const __m256i largeIndex = _mm256_and_si256(
            _mm256_srli_epi16(_mm256_adds_epu8(_mm256_subs_epu8(d, _mm256_set1_epi8(75)), lowBits4), 4), lowBits4);
        const __m256i l = _mm256_shuffle_epi8(large, largeIndex);
        const __m256i units = _mm256_max_epu8(s, _mm256_max_epu8(m, l));
        // The three colour bytes, not the fourth.
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(units, _mm256_set1_epi32(0x00010101)),
                                              _mm256_set1_epi16(1));
        const __m256i term = _mm256_add_epi32(_mm256_slli_epi32(sum, 8), sum); // x 257
        const __m256i unusable = _mm256_cmpeq_epi32(_mm256_and_si256(w, _mm256_set1_epi32(static_cast<int>(kUsableBit))),
                                                    _mm256_setzero_si256());
        return _mm256_blendv_epi8(term, _mm256_set1_epi32(kUnusableCost), unusable);
    }

    __m256i small;
    __m256i medium;
    __m256i large;
};

// Eight separate loads: on many processors faster than the gather instruction.
VOSKA_AVX2 inline __m256i LoadWords(const std::uint32_t* words, const std::uint32_t* c, std::int32_t delta)
{
    const auto* p = reinterpret_cast<const int*>(words) + delta;
    return _mm256_setr_epi32(p[c[0]], p[c[1]], p[c[2]], p[c[3]], p[c[4]], p[c[5]], p[c[6]], p[c[7]]);
}

VOSKA_AVX2 inline unsigned Below(__m256i sum, __m256i bound)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(bound, sum))));
}

// For each 8-bit mask, the lanes it selects moved to the front, as byte indices; the others take lane 0, so
// every packed lane still holds a usable position.
struct CompressTable {
    CompressTable()
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            int n = 0;
            for (int lane = 0; lane < 8; ++lane) {
                if (mask & (1u << lane)) {
                    lanes[mask][n++] = static_cast<std::uint8_t>(lane);
                }
            }
        }
    }
    std::uint8_t lanes[256][8] = {};
};

const CompressTable kCompress;

// As in the AVX-512 scoring: without a best yet, a small first block finds one; then one large block.
constexpr int kFirstBlock = 8;
constexpr int kBlock = 512;

// A block's candidates whose bound is still below the best, packed to the front in their original order.
struct Block {
    alignas(32) std::uint32_t source[kBlock];
    alignas(32) std::int32_t sum[kBlock];
};

} // namespace

// A candidate is accepted when its distance is below those of all candidates before it. Each neighbour's bound
// is added to every candidate of a block still in the running, and those whose bound reaches the best of the
// earlier blocks are dropped: their distance reaches it too. The few left are scored exactly, in order.
VOSKA_AVX2 int Avx2Kernel::ScoreCandidates(const Tables& tables, const std::uint32_t* words,
                                           const Neighbourhood& around, const std::uint32_t* candidates, int count,
                                           bool prefetch, Best& best)
{
    const Bounds bounds(tables);
    Block block;
    for (int start = 0; start < count;) {
        const int size = start == 0 && best.distance == kStartDistance ? kFirstBlock : kBlock;
        int alive = count - start < size ? count - start : size;
        for (int v = 0; v < alive; v += 8) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(block.source + v),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(candidates + start + v)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(block.sum + v), _mm256_setzero_si256());
        }
        const __m256i limit = _mm256_set1_epi32(best.distance);
        for (int i = 1; i < around.count && alive > 0; ++i) {
            int kept = 0;
            // Writing at kept never overtakes reading at v: a vector is loaded before its survivors are stored.
            for (int v = 0; v < alive; v += 8) {
                const unsigned valid = alive - v >= 8 ? 0xFF : (1u << (alive - v)) - 1;
                const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.source + v));
                const __m256i sum = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(block.sum + v)),
                                                     bounds.Term(LoadWords(words, block.source + v, around.delta[i]),
                                                                 around.colour[i]));
                const unsigned below = Below(sum, limit) & valid;
                const __m256i order =
                    _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompress.lanes[below])));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(block.source + kept), _mm256_permutevar8x32_epi32(c, order));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(block.sum + kept), _mm256_permutevar8x32_epi32(sum, order));
                const int survivors = __builtin_popcount(below);
                if (prefetch && i + 1 < around.count) {
                    const std::uint32_t* next = words + around.delta[i + 1];
                    for (int j = kept; j < kept + survivors; ++j) {
                        __builtin_prefetch(next + block.source[j]);
                    }
                }
                kept += survivors;
            }
            alive = kept;
        }
        for (int j = 0; j < alive; ++j) {
            const std::int32_t distance = CutShortDistance(words, around, block.source[j], best.distance);
            if (distance < best.distance) {
                best = Best{distance, block.source[j]};
                if (distance == 0) {
                    return TriedUpTo(candidates, start, size, block.source[j]);
                }
            }
        }
        start += size;
    }
    return count;
}

namespace {

// The low 64 bits of a * b, per 64-bit lane.
VOSKA_AVX2 inline __m256i MulLow64(__m256i a, __m256i b)
{
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), b),
                                           _mm256_mul_epu32(a, _mm256_srli_epi64(b, 32)));
    return _mm256_add_epi64(_mm256_mul_epu32(a, b), _mm256_slli_epi64(cross, 32));
}

// Unsigned 64-bit lanes to double, rounded once: the high half times 2^32 and the low half are both exact.
VOSKA_AVX2 inline __m256d ToDouble(__m256i x)
{
    const __m256i low = _mm256_blend_epi32(x, _mm256_set1_epi64x(0x4330000000000000ll), 0xAA); // 2^52 + low
    const __m256i high = _mm256_or_si256(_mm256_srli_epi64(x, 32), _mm256_set1_epi64x(0x4530000000000000ll)); // 2^84 + high * 2^32
    const __m256d highValue = _mm256_sub_pd(_mm256_castsi256_pd(high), _mm256_set1_pd(19342813118337666422669312.0)); // 2^84 + 2^52
    return _mm256_add_pd(highValue, _mm256_castsi256_pd(low));
}

// x mod n for x below (n + 1) * 2^32 and n below 2^32: as in the AVX-512 draws, the truncated quotient is within
// one of the true one, so one correction either way makes the remainder exact.
VOSKA_AVX2 inline __m256i Reduce(__m256i x, __m256i n, __m256d reciprocal)
{
    const __m256d q = _mm256_round_pd(_mm256_mul_pd(ToDouble(x), reciprocal), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d magic = _mm256_set1_pd(4503599627370496.0); // 2^52: the quotient, below 2^33, lands in the low bits
    const __m256i quotient = _mm256_xor_si256(_mm256_castpd_si256(_mm256_add_pd(q, magic)), _mm256_castpd_si256(magic));
    __m256i r = _mm256_sub_epi64(x, _mm256_mul_epu32(quotient, n)); // n < 2^32: the quotient's high bits add
    r = _mm256_sub_epi64(r, _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(quotient, 32), n), 32));
    r = _mm256_add_epi64(r, _mm256_and_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), r), n));
    return _mm256_sub_epi64(r, _mm256_andnot_si256(_mm256_cmpgt_epi64(n, r), n));
}

// x mod n for x below 2^52, so n below 2^20: every step is exact in doubles, and the rounded quotient is again
// within one of the true one.
VOSKA_AVX2 inline __m256i ReduceSmall(__m256i x, __m256d n, __m256d reciprocal)
{
    const __m256d magic = _mm256_set1_pd(4503599627370496.0); // 2^52: an integer below it sits in the low bits
    const __m256d value = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(x, _mm256_castpd_si256(magic))), magic);
    const __m256d q = _mm256_round_pd(_mm256_mul_pd(value, reciprocal), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m256d r = _mm256_sub_pd(value, _mm256_mul_pd(q, n));
    r = _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), n));
    r = _mm256_sub_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, n, _CMP_GE_OQ), n));
    return _mm256_castpd_si256(_mm256_add_pd(r, magic));
}

// A divisor below 2^20 takes the shorter remainder.
template <bool kSmallDivisor>
VOSKA_AVX2 void DrawReduced(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out)
{
    const __m256i gamma = _mm256_set1_epi64x(static_cast<long long>(kGoldenGamma));
    __m256i next = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(streamKey)),
                                    MulLow64(_mm256_set_epi64x(4, 3, 2, 1), gamma));
    const __m256i step = _mm256_set1_epi64x(static_cast<long long>(4 * kGoldenGamma));
    const __m256i mix1 = _mm256_set1_epi64x(static_cast<long long>(kMixMultiplier1));
    const __m256i mix2 = _mm256_set1_epi64x(static_cast<long long>(kMixMultiplier2));
    const __m256i divisor = _mm256_set1_epi64x(static_cast<long long>(n));
    const __m256d divisorValue = _mm256_set1_pd(static_cast<double>(n));
    const __m256d reciprocal = _mm256_set1_pd(1.0 / static_cast<double>(n));
    const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFFll);
    const __m256i wrap = _mm256_set1_epi64x(static_cast<long long>((std::uint64_t{1} << 32) % n));
    const __m256i evens = _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0);
    for (int j = 0; j < count; j += 4) {
        __m256i z = next;
        next = _mm256_add_epi64(next, step);
        z = MulLow64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), mix1);
        z = MulLow64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), mix2);
        z = _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
        // high * 2^32 + low is congruent to high * (2^32 mod n) + low, which is below n * 2^32 + 2^32.
        const __m256i folded = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(z, 32), wrap), _mm256_and_si256(z, low32));
        const __m256i r = kSmallDivisor ? ReduceSmall(folded, divisorValue, reciprocal) : Reduce(folded, divisor, reciprocal);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(r, evens)));
    }
}

} // namespace

VOSKA_AVX2 void Avx2Kernel::DrawIndices(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out)
{
    if (n < (std::uint64_t{1} << 20)) {
        DrawReduced<true>(streamKey, n, count, out);
    } else {
        DrawReduced<false>(streamKey, n, count, out);
    }
}

namespace {

struct Avx2Runs {
    __m256i base;
    __m256i end;
};

// The runs of 8 bytes at each lane's index, base in the low half.
VOSKA_AVX2 inline Avx2Runs GatherRuns(const long long* runs, __m256i index)
{
    // Each gather gives base, end, base, end ...; the shuffles put the bases in one half and the ends in the other.
    const __m256i order = _mm256_set_epi32(7, 5, 3, 1, 6, 4, 2, 0);
    const __m256i low = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(runs, _mm256_castsi256_si128(index), 8), order);
    const __m256i high = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(runs, _mm256_extracti128_si256(index, 1), 8), order);
    return {_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31)};
}

// a >= b for unsigned lanes.
VOSKA_AVX2 inline __m256i AtLeast(__m256i a, __m256i b)
{
    return _mm256_cmpeq_epi32(_mm256_max_epu32(a, b), a);
}

} // namespace

VOSKA_AVX2 void Avx2Kernel::LookUpRuns(const UsableSources& sources, std::uint32_t* values, int count)
{
    static_assert(sizeof(SourceBucket) == 16, "a bucket is gathered as two 64-bit runs, base in the low half");
    const auto* runs = reinterpret_cast<const long long*>(sources.buckets.data());
    const __m128i shift = _mm_cvtsi32_si128(sources.bucketShift);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + j));
        // Each bucket is two runs of 8 bytes: run 2b and run 2b + 1.
        const __m256i first = _mm256_slli_epi32(_mm256_srl_epi32(r, shift), 1);
        const Avx2Runs firstRun = GatherRuns(runs, first);
        const Avx2Runs nextRun = GatherRuns(runs, _mm256_add_epi32(first, _mm256_set1_epi32(1)));
        const __m256i pastFirst = AtLeast(r, firstRun.end);
        const __m256i base = _mm256_blendv_epi8(firstRun.base, nextRun.base, pastFirst);
        // Lanes whose rank lies past the bucket's second run take the slow way.
        const auto past = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(pastFirst, AtLeast(r, nextRun.end)))));
        alignas(32) std::uint32_t ranks[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ranks), r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + j), _mm256_add_epi32(base, r));
        for (unsigned lanes = past; lanes != 0; lanes &= lanes - 1) {
            const int lane = __builtin_ctz(lanes);
            values[j + lane] = RunPosition(sources, ranks[lane]);
        }
    }
    for (; j < count; ++j) {
        values[j] = RunPosition(sources, values[j]);
    }
}

} // namespace voska::fill
