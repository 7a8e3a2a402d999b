#include "Reelsmith/media/DecoderThreading.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Reelsmith::DecoderThreading {

namespace {

constexpr int kPictureParameterSet = 34;
constexpr int64_t kFullHdPixels = int64_t(1920) * 1088;

// The bits of a NAL unit's payload, its emulation prevention bytes taken out.
class BitReader
{
public:
    BitReader(const uint8_t *data, size_t size)
    {
        m_bytes.reserve(size);
        int zeros = 0;
        for (size_t i = 0; i < size; ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            m_bytes.push_back(data[i]);
        }
    }

    bool failed() const { return m_failed; }

    unsigned bit()
    {
        if (m_position >= m_bytes.size() * 8) {
            m_failed = true;
            return 0;
        }
        const unsigned value = (m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1;
        ++m_position;
        return value;
    }

    unsigned bits(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    // Exp-Golomb, unsigned.
    unsigned ue()
    {
        int leadingZeros = 0;
        while (bit() == 0) {
            if (m_failed || ++leadingZeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return (1u << leadingZeros) - 1 + bits(leadingZeros);
    }

    void se() { ue(); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
    bool m_failed = false;
};

// Whether a picture parameter set NAL unit (its two-byte header first) codes in wavefronts; false
// also when it cannot be read.
bool parameterSetHasWavefronts(const uint8_t *nal, size_t size)
{
    if (size < 3)
        return false;
    BitReader reader(nal + 2, size - 2);
    reader.ue();      // pps_pic_parameter_set_id
    reader.ue();      // pps_seq_parameter_set_id
    reader.bits(2);   // dependent_slice_segments_enabled_flag, output_flag_present_flag
    reader.bits(3);   // num_extra_slice_header_bits
    reader.bits(2);   // sign_data_hiding_enabled_flag, cabac_init_present_flag
    reader.ue();      // num_ref_idx_l0_default_active_minus1
    reader.ue();      // num_ref_idx_l1_default_active_minus1
    reader.se();      // init_qp_minus26
    reader.bits(2);   // constrained_intra_pred_flag, transform_skip_enabled_flag
    if (reader.bit()) // cu_qp_delta_enabled_flag
        reader.ue();  // diff_cu_qp_delta_depth
    reader.se();      // pps_cb_qp_offset
    reader.se();      // pps_cr_qp_offset
    // pps_slice_chroma_qp_offsets_present_flag, weighted_pred_flag, weighted_bipred_flag,
    // transquant_bypass_enabled_flag, tiles_enabled_flag
    reader.bits(5);
    const bool wavefronts = reader.bit() != 0; // entropy_coding_sync_enabled_flag
    return wavefronts && !reader.failed();
}

int nalType(const uint8_t *nal, size_t size)
{
    return size >= 2 ? (nal[0] >> 1) & 0x3f : -1;
}

// The verdict over the picture parameter sets seen: at least one, and every one in wavefronts.
struct Verdict
{
    int sets = 0;
    bool all = true;
    void note(const uint8_t *nal, size_t size)
    {
        if (nalType(nal, size) != kPictureParameterSet)
            return;
        ++sets;
        all = all && parameterSetHasWavefronts(nal, size);
    }
    bool wavefronts() const { return sets > 0 && all; }
};

bool fromRecord(const uint8_t *data, size_t size)
{
    // The record's fixed part is 22 bytes, then the count of its arrays of NAL units.
    constexpr size_t kFixed = 22;
    if (size < kFixed + 1)
        return false;
    Verdict verdict;
    size_t at = kFixed;
    const int arrays = data[at++];
    for (int array = 0; array < arrays; ++array) {
        if (at + 3 > size)
            return false;
        const int units = (data[at + 1] << 8) | data[at + 2];
        at += 3;
        for (int unit = 0; unit < units; ++unit) {
            if (at + 2 > size)
                return false;
            const size_t length = size_t((data[at] << 8) | data[at + 1]);
            at += 2;
            if (at + length > size)
                return false;
            verdict.note(data + at, length);
            at += length;
        }
    }
    return verdict.wavefronts();
}

bool fromStartCodes(const uint8_t *data, size_t size)
{
    Verdict verdict;
    // Each unit runs from after its start code to the next start code (or the end).
    auto startAfter = [&](size_t from) {
        for (size_t i = from; i + 3 <= size; ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
                return i + 3;
        }
        return size;
    };
    size_t begin = startAfter(0);
    while (begin < size) {
        const size_t next = startAfter(begin);
        size_t end = next < size ? next - 3 : size;
        // A four-byte start code's leading zero, and trailing zeros, belong to no unit.
        while (end > begin && data[end - 1] == 0)
            --end;
        verdict.note(data + begin, end - begin);
        begin = next;
    }
    return verdict.wavefronts();
}

} // namespace

bool hevcWavefronts(const uint8_t *extradata, int size)
{
    if (!extradata || size < 4)
        return false;
    const auto length = size_t(size);
    // An hvcC record starts with its version, 1; parameter sets with start codes with zeros.
    if (extradata[0] == 1)
        return fromRecord(extradata, length);
    if (extradata[0] == 0 && extradata[1] == 0)
        return fromStartCodes(extradata, length);
    return false;
}

Choice choose(int codecId, int64_t sourcePixels, bool wavefronts, int count, int cores)
{
    const Choice usual{FF_THREAD_FRAME | FF_THREAD_SLICE, count};
    if (codecId != AV_CODEC_ID_HEVC || !wavefronts || sourcePixels <= kFullHdPixels || count < 2)
        return usual;
    return {FF_THREAD_SLICE, std::max(count, std::min(2 * count, cores))};
}

Choice chooseFor(const AVCodecParameters &parameters, int count, int cores)
{
    const bool wavefronts = parameters.codec_id == AV_CODEC_ID_HEVC
                            && hevcWavefronts(parameters.extradata, parameters.extradata_size);
    return choose(parameters.codec_id,
                  int64_t(std::max(parameters.width, 0)) * std::max(parameters.height, 0),
                  wavefronts,
                  count,
                  cores);
}

} // namespace Reelsmith::DecoderThreading
