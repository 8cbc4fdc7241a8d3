// The AVX-512 scoring loop: a batch's distances grow neighbour by neighbour until every one of them
// reaches the best distance at the batch's start; the few that stay below are then decided in order.
#include "fill/core/WideKernel.h"

#include "fill/core/Random.h"

#include <immintrin.h>

// GCC 12 reports the deliberately undefined registers inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define VOSKA_WIDE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))

namespace voska::fill {

bool BuildWideCostTable(const CostTable& cost, WideCostTable& wide)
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

bool WideKernelAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
}

namespace {

struct ByteTable {
    __m512i part[4];
};

VOSKA_WIDE inline ByteTable LoadTable(const std::uint8_t* bytes)
{
    return {{_mm512_load_si512(bytes), _mm512_load_si512(bytes + 64), _mm512_load_si512(bytes + 128),
             _mm512_load_si512(bytes + 192)}};
}

// table[d] for every byte d; bit 7 of d picks the upper half.
VOSKA_WIDE inline __m512i LookUp(const ByteTable& t, __m512i d, __mmask64 upper)
{
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(t.part[0], d, t.part[1]),
                                  _mm512_permutex2var_epi8(t.part[2], d, t.part[3]));
}

} // namespace

namespace {

constexpr int kHead = 3; // neighbours summed for every candidate before any is set aside

struct Tables {
    VOSKA_WIDE explicit Tables(const WideCostTable& cost)
        : low(LoadTable(cost.low))
        , high(LoadTable(cost.high))
    {
    }

    // The cost of the neighbour with this colour against each lane's source word.
    VOSKA_WIDE __m512i Term(__m512i w, std::uint32_t colour) const
    {
        const __m512i c = _mm512_set1_epi32(static_cast<int>(colour));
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

// Candidates whose first terms stayed below the best, in their original order, waiting for the remaining terms.
struct Queue {
    alignas(64) std::uint32_t source[32];
    alignas(64) std::int32_t position[32];
    alignas(64) std::int32_t sum[32];
    int size = 0;
};

// Finishes the first `lanes` queued candidates and decides them in order. Returns how many candidates were
// tried when one reaches distance 0, else 0.
VOSKA_WIDE int Finish(const Tables& tables, const std::uint32_t* words, const Patch& patch, Queue& queue, int lanes,
                      Best& best)
{
    const __mmask16 valid = static_cast<__mmask16>(lanes == 16 ? 0xFFFF : (1u << lanes) - 1);
    const __m512i c = _mm512_maskz_loadu_epi32(valid, queue.source);
    const __m512i bound = _mm512_set1_epi32(best.distance);
    __m512i sum = _mm512_maskz_loadu_epi32(valid, queue.sum);
    __mmask16 alive = _mm512_mask_cmplt_epi32_mask(valid, sum, bound);
    for (int i = kHead + 1; i < patch.count && alive != 0; ++i) {
        // Gathering every valid lane keeps the loads of the next neighbour independent of this one's outcome.
        const __m512i at = _mm512_add_epi32(c, _mm512_set1_epi32(patch.delta[i]));
        const __m512i w = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, at, words, 4);
        sum = _mm512_add_epi32(sum, tables.Term(w, patch.colour[i]));
        alive = _mm512_mask_cmplt_epi32_mask(alive, sum, bound);
    }
    alignas(64) std::int32_t sums[16];
    _mm512_store_si512(sums, sum);
    for (unsigned left = alive; left != 0; left &= left - 1) {
        const int j = __builtin_ctz(left);
        if (sums[j] < best.distance) {
            best = Best{sums[j], queue.source[j]};
            if (best.distance == 0) {
                return queue.position[j] + 1;
            }
        }
    }
    queue.size -= lanes;
    for (int j = 0; j < queue.size; ++j) {
        queue.source[j] = queue.source[lanes + j];
        queue.position[j] = queue.position[lanes + j];
        queue.sum[j] = queue.sum[lanes + j];
    }
    return 0;
}

} // namespace

// A candidate is accepted when its distance is below those of all candidates before it. Rejecting one whose
// partial sum reaches the best of some earlier candidates is therefore exact, however far the decisions
// about the candidates in between have got; the ones that survive are decided strictly in order.
VOSKA_WIDE int ScoreCandidatesWide(const WideCostTable& cost, const std::uint32_t* words, const Patch& patch,
                                   const std::uint32_t* candidates, int count, Best& best)
{
    const Tables tables(cost);
    const int head = patch.count - 1 < kHead ? patch.count - 1 : kHead;
    Queue queue;
    const __m512i position = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (int start = 0; start < count; start += 16) {
        const __m512i c = _mm512_loadu_si512(candidates + start);
        __m512i sum = _mm512_setzero_si512();
        for (int i = 1; i <= head; ++i) {
            const __m512i w = _mm512_i32gather_epi32(_mm512_add_epi32(c, _mm512_set1_epi32(patch.delta[i])), words, 4);
            sum = _mm512_add_epi32(sum, tables.Term(w, patch.colour[i]));
        }
        const int lanes = count - start < 16 ? count - start : 16;
        const __mmask16 valid = static_cast<__mmask16>(lanes == 16 ? 0xFFFF : (1u << lanes) - 1);
        const __mmask16 kept = _mm512_mask_cmplt_epi32_mask(valid, sum, _mm512_set1_epi32(best.distance));
        _mm512_mask_compressstoreu_epi32(queue.source + queue.size, kept, c);
        _mm512_mask_compressstoreu_epi32(queue.position + queue.size, kept,
                                         _mm512_add_epi32(position, _mm512_set1_epi32(start)));
        _mm512_mask_compressstoreu_epi32(queue.sum + queue.size, kept, sum);
        queue.size += __builtin_popcount(kept);
        if (queue.size >= 16) {
            if (const int tried = Finish(tables, words, patch, queue, 16, best)) {
                return tried;
            }
        }
    }
    while (queue.size > 0) {
        if (const int tried = Finish(tables, words, patch, queue, queue.size < 16 ? queue.size : 16, best)) {
            return tried;
        }
    }
    return count;
}

namespace {

// x mod n for x below n * 2^32 and n up to 2^32: the quotient of the rounded division is within one of the
// true one (its error is below 3 * 2^-53 * 2^32), so one correction either way makes the remainder exact.
VOSKA_WIDE inline __m512i Reduce(__m512i x, __m512i n, __m512d reciprocal)
{
    const __m512i q = _mm512_cvttpd_epu64(_mm512_mul_pd(_mm512_cvtepu64_pd(x), reciprocal));
    __m512i r = _mm512_sub_epi64(x, _mm512_mullo_epi64(q, n));
    r = _mm512_mask_add_epi64(r, _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512()), r, n);
    return _mm512_mask_sub_epi64(r, _mm512_cmpge_epu64_mask(r, n), r, n);
}

} // namespace

VOSKA_WIDE void DrawIndicesWide(std::uint64_t streamKey, std::uint64_t n, int count, std::uint32_t* out)
{
    const __m512i lane = _mm512_set_epi64(8, 7, 6, 5, 4, 3, 2, 1);
    const __m512i gamma = _mm512_set1_epi64(static_cast<long long>(kGoldenGamma));
    __m512i next = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(streamKey)), _mm512_mullo_epi64(lane, gamma));
    const __m512i step = _mm512_set1_epi64(static_cast<long long>(8 * kGoldenGamma));
    const __m512i mix1 = _mm512_set1_epi64(static_cast<long long>(0xBF58476D1CE4E5B9ull));
    const __m512i mix2 = _mm512_set1_epi64(static_cast<long long>(0x94D049BB133111EBull));
    const __m512i divisor = _mm512_set1_epi64(static_cast<long long>(n));
    const __m512d reciprocal = _mm512_set1_pd(1.0 / static_cast<double>(n));
    const __m512i low32 = _mm512_set1_epi64(0xFFFFFFFFll);
    for (int j = 0; j < count; j += 8) {
        __m512i z = next;
        next = _mm512_add_epi64(next, step);
        z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 30)), mix1);
        z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 27)), mix2);
        z = _mm512_xor_si512(z, _mm512_srli_epi64(z, 31));
        // (high * 2^32 + low) mod n = ((high mod n) * 2^32 + low) mod n
        const __m512i high = Reduce(_mm512_srli_epi64(z, 32), divisor, reciprocal);
        const __m512i r = Reduce(_mm512_or_si512(_mm512_slli_epi64(high, 32), _mm512_and_si512(z, low32)), divisor, reciprocal);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm512_cvtepi64_epi32(r));
    }
}

} // namespace voska::fill
