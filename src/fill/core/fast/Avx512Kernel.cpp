// The AVX-512 scoring loop: a batch's distances grow neighbour by neighbour until every one of them
// reaches the best distance at the batch's start; the few that stay below are then decided in order.
#include "fill/core/fast/Avx512Kernel.h"

#include "fill/core/Random.h"

#include <immintrin.h>

#include <algorithm>

// GCC 12 reports the deliberately undefined registers inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define VOSKA_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))

namespace voska::fill {

bool Avx512Kernel::BuildTables(const CostTable& cost, Tables& wide)
{
    for (int d = 0; d < 256; ++d) {
        const std::int32_t value = cost[kCostTableOffset + d];
        if (value < 0 || value > 0xFFFF || (d > 0 && cost[kCostTableOffset - d] != value)) {
            return false;
        }
        wide.low[d] = static_cast<std::uint8_t>(value);
        wide.high[d] = static_cast<std::uint8_t>(value >> 8);
    }
    return true;
}

bool Avx512Available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
}

namespace {

struct ByteTable {
    __m512i part[4];
};

VOSKA_AVX512 inline ByteTable LoadTable(const std::uint8_t* bytes)
{
    return {{_mm512_load_si512(bytes), _mm512_load_si512(bytes + 64), _mm512_load_si512(bytes + 128),
             _mm512_load_si512(bytes + 192)}};
}

// table[d] for every byte d; bit 7 of d picks the upper half.
VOSKA_AVX512 inline __m512i LookUp(const ByteTable& t, __m512i d, __mmask64 upper)
{
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(t.part[0], d, t.part[1]),
                                  _mm512_permutex2var_epi8(t.part[2], d, t.part[3]));
}

struct ByteTables {
    VOSKA_AVX512 explicit ByteTables(const ByteCostTable& cost)
        : low(LoadTable(cost.low))
        , high(LoadTable(cost.high))
    {
    }

    // The cost of each lane's neighbour colour against its source word.
    VOSKA_AVX512 __m512i Term(__m512i w, __m512i c) const
    {
        const __m512i d = _mm512_sub_epi8(_mm512_max_epu8(w, c), _mm512_min_epu8(w, c));
        const __mmask64 upper = _mm512_movepi8_mask(d);
        const __m512i channels = _mm512_set1_epi32(0x00010101); // the three colour bytes, not the fourth
        const __m512i lowSum = _mm512_madd_epi16(_mm512_maddubs_epi16(LookUp(low, d, upper), channels),
                                                 _mm512_set1_epi16(1));
        const __m512i highSum = _mm512_madd_epi16(_mm512_maddubs_epi16(LookUp(high, d, upper), channels),
                                                  _mm512_set1_epi16(256));
        const __mmask16 usable = _mm512_test_epi32_mask(w, _mm512_set1_epi32(static_cast<int>(kUsableBit)));
        return _mm512_mask_blend_epi32(usable, _mm512_set1_epi32(kUnusableCost), _mm512_add_epi32(lowSum, highSum));
    }

    ByteTable low;
    ByteTable high;
};

// The best at a block's start rejects its candidates. Without one yet, a small first block finds one cheaply;
// after that one large block keeps the vectors full while most candidates drop out.
constexpr int kFirstBlock = 16;
constexpr int kBlock = 512;

// A block's candidates still below the best, packed to the front in their original order.
struct Block {
    alignas(64) std::uint32_t source[kBlock];
    alignas(64) std::int32_t sum[kBlock];
};

// Sixteen pairs of 32-bit values held in two vectors, split into the first and the second of each pair.
struct Unzipped {
    __m512i first;
    __m512i second;
};

VOSKA_AVX512 inline Unzipped Unzip(__m512i low, __m512i high)
{
    const __m512i firsts = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i seconds = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    return {_mm512_permutex2var_epi32(low, firsts, high), _mm512_permutex2var_epi32(low, seconds, high)};
}

VOSKA_AVX512 inline __m512i Broadcast(std::uint32_t colour)
{
    return _mm512_set1_epi32(static_cast<int>(colour));
}

// Sixteen separate loads: faster than the gather instruction on processors that split it into many steps.
// Lanes past the block's live candidates hold usable positions too; their results are masked out.
VOSKA_AVX512 inline __m512i LoadWords(const std::uint32_t* words, const std::uint32_t* c)
{
    const auto* p = reinterpret_cast<const int*>(words);
    const __m256i low = _mm256_setr_epi32(p[c[0]], p[c[1]], p[c[2]], p[c[3]], p[c[4]], p[c[5]], p[c[6]], p[c[7]]);
    const __m256i high = _mm256_setr_epi32(p[c[8]], p[c[9]], p[c[10]], p[c[11]], p[c[12]], p[c[13]], p[c[14]], p[c[15]]);
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

} // namespace

// A candidate is accepted when its distance is below those of all candidates before it. Each neighbour's term
// is added to every candidate of a block still in the running, and those whose partial sum reaches the best
// of the earlier blocks are dropped: the sum only grows, so they are rejected exactly as one at a time. The
// few left with a whole distance are decided in order.
VOSKA_AVX512 int Avx512Kernel::ScoreCandidates(const Tables& cost, const std::uint32_t* words,
                                               const Neighbourhood& around, const std::uint32_t* candidates, int count,
                                               bool prefetch, Best& best)
{
    const ByteTables tables(cost);
    // Each neighbour reads one block and packs into the other, so that no load waits for a store before it.
    // Lanes behind the survivors are read too: they must hold usable positions from the start.
    Block blocks[2];
    const __m512i filler = _mm512_set1_epi32(static_cast<int>(candidates[0]));
    for (Block& block : blocks) {
        for (int v = 0; v < kBlock; v += 16) {
            _mm512_store_si512(block.source + v, filler);
        }
    }
    for (int start = 0; start < count;) {
        const int size = start == 0 && best.distance == kStartDistance ? kFirstBlock : kBlock;
        int alive = count - start < size ? count - start : size;
        const __m512i bound = _mm512_set1_epi32(best.distance);
        const std::uint32_t* source = candidates + start;
        const std::int32_t* sums = nullptr; // no term yet
        Block* packed = &blocks[0];
        int i = 1;
        for (; i < around.count && alive > 16; ++i) {
            int kept = 0;
            for (int v = 0; v < alive; v += 16) {
                const __mmask16 valid = static_cast<__mmask16>(alive - v >= 16 ? 0xFFFF : (1u << (alive - v)) - 1);
                const __m512i c = _mm512_loadu_si512(source + v);
                const __m512i term = tables.Term(LoadWords(words + around.delta[i], source + v), Broadcast(around.colour[i]));
                const __m512i sum = sums == nullptr ? term : _mm512_add_epi32(_mm512_load_si512(sums + v), term);
                const __mmask16 below = _mm512_mask_cmplt_epi32_mask(valid, sum, bound);
                _mm512_storeu_si512(packed->source + kept, _mm512_mask_compress_epi32(filler, below, c));
                _mm512_storeu_si512(packed->sum + kept, _mm512_maskz_compress_epi32(below, sum));
                const int survivors = __builtin_popcount(below);
                if (prefetch && i + 1 < around.count) {
                    const std::uint32_t* next = words + around.delta[i + 1];
                    for (int j = kept; j < kept + survivors; ++j) {
                        __builtin_prefetch(next + packed->source[j]);
                    }
                }
                kept += survivors;
            }
            alive = kept;
            source = packed->source;
            sums = packed->sum;
            packed = packed == &blocks[0] ? &blocks[1] : &blocks[0];
        }
        // One batch or less left: the remaining terms in registers, each candidate staying in its lane, so that
        // no load waits for the packing stores of the term before.
        if (alive > 0 && i < around.count) {
            alignas(64) std::uint32_t lanes[16];
            const __m512i c = _mm512_loadu_si512(source);
            _mm512_store_si512(lanes, c);
            __m512i sum = sums == nullptr ? _mm512_setzero_si512() : _mm512_loadu_si512(sums);
            auto live = static_cast<__mmask16>((1u << alive) - 1);
            for (; i < around.count && live != 0; ++i) {
                sum = _mm512_add_epi32(sum, tables.Term(LoadWords(words + around.delta[i], lanes), Broadcast(around.colour[i])));
                live = _mm512_mask_cmplt_epi32_mask(live, sum, bound);
                if (prefetch && i + 1 < around.count) {
                    for (unsigned left = live; left != 0; left &= left - 1) {
                        __builtin_prefetch(words + around.delta[i + 1] + lanes[__builtin_ctz(left)]);
                    }
                }
            }
            _mm512_storeu_si512(packed->source, _mm512_mask_compress_epi32(filler, live, c));
            _mm512_storeu_si512(packed->sum, _mm512_maskz_compress_epi32(live, sum));
            alive = __builtin_popcount(live);
            source = packed->source;
            sums = packed->sum;
        }
        for (int j = 0; j < alive; ++j) {
            const std::int32_t sum = sums == nullptr ? 0 : sums[j];
            if (sum < best.distance) {
                best = Best{sum, source[j]};
                if (best.distance == 0) {
                    return TriedUpTo(candidates, start, size, source[j]);
                }
            }
        }
        start += size;
    }
    return count;
}

// Every term at once, one lane each: the partial sums only grow, so the whole sum is below the best exactly
// when no partial sum reaches it.
VOSKA_AVX512 std::int32_t Avx512Kernel::Distance(const Tables& cost, const std::uint32_t* words,
                                                 const Neighbourhood& around, std::uint32_t candidate,
                                                 std::int32_t /*limit*/)
{
    const ByteTables tables(cost);
    const auto terms = static_cast<__mmask16>(((1u << around.count) - 1) & ~1u); // entry 0 adds nothing
    const __m512i index = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(candidate)), _mm512_loadu_si512(around.delta));
    const __m512i w = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), terms, index, words, 4);
    return _mm512_mask_reduce_add_epi32(terms, tables.Term(w, _mm512_loadu_si512(around.colour)));
}

VOSKA_AVX512 int Avx512Kernel::FindKnown(const Point* offsets, std::size_t count, Point target, int width, int height,
                                        const std::int32_t* rank, std::int64_t k, std::int32_t* windowIndex,
                                        Point* offset)
{
    static_assert(sizeof(Point) == 8, "offsets are read as 64-bit pairs, x in the low half");
    const __m512i targetX = _mm512_set1_epi32(target.x);
    const __m512i targetY = _mm512_set1_epi32(target.y);
    const __m512i widths = _mm512_set1_epi32(width);
    const __m512i heights = _mm512_set1_epi32(height);
    const __m512i last = _mm512_set1_epi32(static_cast<int>(k));
    int found = 0;
    for (std::size_t i = 0; i < count; i += 16) {
        const std::size_t left = count - i;
        const auto valid = static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
        const __m512i low = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid), offsets + i);
        const __m512i high = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid >> 8), offsets + i + 8);
        const Unzipped xy = Unzip(low, high);
        const __m512i x = _mm512_add_epi32(targetX, xy.first);
        const __m512i y = _mm512_add_epi32(targetY, xy.second);
        const __mmask16 inside = _mm512_mask_cmplt_epu32_mask(_mm512_mask_cmplt_epu32_mask(valid, x, widths), y, heights);
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(y, widths), x);
        const __m512i ranks = _mm512_mask_i32gather_epi32(last, inside, index, rank, 4);
        auto known = static_cast<unsigned>(_mm512_mask_cmple_epi32_mask(inside, ranks, last));
        // Only as many as are still missing, the first ones.
        while (__builtin_popcount(known) > kMaxNeighbours - found) {
            known &= ~(1u << (31 - __builtin_clz(known)));
        }
        _mm512_mask_compressstoreu_epi32(windowIndex + found, static_cast<__mmask16>(known), index);
        const int lowFound = __builtin_popcount(known & 0xFF);
        _mm512_mask_compressstoreu_epi64(offset + found, static_cast<__mmask8>(known), low);
        _mm512_mask_compressstoreu_epi64(offset + found + lowFound, static_cast<__mmask8>(known >> 8), high);
        found += __builtin_popcount(known);
        if (found == kMaxNeighbours) {
            break;
        }
    }
    return found;
}

namespace {

// x mod n for x below (n + 1) * 2^32 and n up to 2^32: the quotient of the rounded division is within one of
// the true one (its error is below 3 * 2^-53 * 2^33), so one correction either way makes the remainder exact.
VOSKA_AVX512 inline __m512i Reduce(__m512i x, __m512i n, __m512d reciprocal)
{
    const __m512i q = _mm512_cvttpd_epu64(_mm512_mul_pd(_mm512_cvtepu64_pd(x), reciprocal));
    __m512i r = _mm512_sub_epi64(x, _mm512_mullo_epi64(q, n));
    r = _mm512_mask_add_epi64(r, _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512()), r, n);
    return _mm512_mask_sub_epi64(r, _mm512_cmpge_epu64_mask(r, n), r, n);
}

} // namespace

VOSKA_AVX512 void Avx512Kernel::DrawIndices(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out)
{
    const __m512i lane = _mm512_set_epi64(8, 7, 6, 5, 4, 3, 2, 1);
    const __m512i gamma = _mm512_set1_epi64(static_cast<long long>(kGoldenGamma));
    __m512i next = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(streamKey)), _mm512_mullo_epi64(lane, gamma));
    const __m512i step = _mm512_set1_epi64(static_cast<long long>(8 * kGoldenGamma));
    const __m512i mix1 = _mm512_set1_epi64(static_cast<long long>(kMixMultiplier1));
    const __m512i mix2 = _mm512_set1_epi64(static_cast<long long>(kMixMultiplier2));
    const __m512i divisor = _mm512_set1_epi64(static_cast<long long>(n));
    const __m512d reciprocal = _mm512_set1_pd(1.0 / static_cast<double>(n));
    const __m512i low32 = _mm512_set1_epi64(0xFFFFFFFFll);
    const __m512i wrap = _mm512_set1_epi64(static_cast<long long>((std::uint64_t{1} << 32) % n));
    for (int j = 0; j < count; j += 8) {
        __m512i z = next;
        next = _mm512_add_epi64(next, step);
        z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 30)), mix1);
        z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 27)), mix2);
        z = _mm512_xor_si512(z, _mm512_srli_epi64(z, 31));
        // high * 2^32 + low is congruent to high * (2^32 mod n) + low, which is below n * 2^32 + 2^32.
        const __m512i folded = _mm512_add_epi64(_mm512_mul_epu32(_mm512_srli_epi64(z, 32), wrap), _mm512_and_si512(z, low32));
        const __m512i r = Reduce(folded, divisor, reciprocal);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm512_cvtepi64_epi32(r));
    }
}

namespace {

// The runs of 8 bytes at each lane's index: bases first, ends second.
VOSKA_AVX512 inline Unzipped GatherRuns(const long long* runs, __m512i index, __mmask16 valid)
{
    const __m512i low = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(valid),
                                                    _mm512_castsi512_si256(index), runs, 8);
    const __m512i high = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(valid >> 8),
                                                     _mm512_extracti64x4_epi64(index, 1), runs, 8);
    return Unzip(low, high);
}

} // namespace

VOSKA_AVX512 void Avx512Kernel::LookUpRuns(const UsableSources& sources, std::uint32_t* values, int count)
{
    static_assert(sizeof(SourceBucket) == 16, "a bucket is gathered as two 64-bit runs, base in the low half");
    const auto* runs = reinterpret_cast<const long long*>(sources.buckets.data());
    const __m128i shift = _mm_cvtsi32_si128(sources.bucketShift);
    for (int j = 0; j < count; j += 16) {
        const __mmask16 valid = static_cast<__mmask16>(count - j >= 16 ? 0xFFFF : (1u << (count - j)) - 1);
        const __m512i r = _mm512_maskz_loadu_epi32(valid, values + j);
        // Each bucket is two runs of 8 bytes: run 2b and run 2b + 1.
        const __m512i first = _mm512_slli_epi32(_mm512_srl_epi32(r, shift), 1);
        const __m512i next = _mm512_add_epi32(first, _mm512_set1_epi32(1));
        const Unzipped firstRun = GatherRuns(runs, first, valid);
        const Unzipped nextRun = GatherRuns(runs, next, valid);
        const __mmask16 pastFirst = _mm512_mask_cmpge_epu32_mask(valid, r, firstRun.second);
        const __m512i base = _mm512_mask_blend_epi32(pastFirst, firstRun.first, nextRun.first);
        // Lanes whose rank lies past the bucket's second run take the slow way.
        const __mmask16 past = _mm512_mask_cmpge_epu32_mask(pastFirst, r, nextRun.second);
        _mm512_mask_storeu_epi32(values + j, valid & ~past, _mm512_add_epi32(base, r));
        for (unsigned lanes = past; lanes != 0; lanes &= lanes - 1) {
            const int lane = j + __builtin_ctz(lanes);
            values[lane] = RunPosition(sources, values[lane]);
        }
    }
}

} // namespace voska::fill
