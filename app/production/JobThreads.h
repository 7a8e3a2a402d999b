#pragma once

#include <vector>

namespace Discwright {

/**
 * The threads each job of a production run gives its video decoders and its video encoder, from
 * the work each job has ahead of it. Plain arithmetic: any thread.
 *
 * A job's work is what its pictures cost: the source pixels its decoders decode (seconds x
 * pictures decoded a second x picture size; of a clip with more pictures a second than the disc
 * shows, the dropped ones count half: the decoder skips those no other picture refers to) and the
 * output pictures its encoder encodes, each counted as kEncodedPictureWork source pixels.
 *
 * Every job gets its share of the cores, more in proportion to its work, up to half the cores.
 * The job with the most work decodes on half the cores and one more from the start: it is the
 * run's last job, and once the shorter ones end, the cores they used idle unless its decoder has
 * threads to put on them. A frame thread costs a picture in flight and its own tables (about 5 MB
 * at full HD), little CPU: on a disc of five clips, three more for its 1080p50 title (six) held
 * 30 MB more at the run's peak, one more (five) 15 MB. Its encoder gets half the cores, as the
 * job with the most pixels had before: slice contexts cost little memory, and where the encoder
 * sets the pace (a full HD clip beside small ones) fewer made the run longer. Pictures larger than
 * full HD never get the extra threads: each of their frame threads holds a picture of 12 MB and
 * more.
 *
 * Such a job is held narrow: its decoder cannot spread over the cores the others leave, so it
 * sets the run's pace unless it gets its few cores whenever it can use them. Beside one, the
 * other titles yield (run at a lower priority): the held job and the page, which follows the
 * titles' pictures, take the cores they can use and the yielding titles share the rest. A
 * yielding job still takes every core no one else wants, so no core idles for the order. Where
 * no job is held, none yields. One step only: the job with the extra threads does its scaling and
 * encoding on one thread (5.5 CPU-s of a 60 s 1080p50 title), which must not be left for the end.
 *
 * Beside such a last job the other jobs encode on one slice context each. With more than one the
 * MPEG-2 encoder writes each slice into its own part of a buffer sized for the worst picture
 * (5.4 MB, zeroed, per encoder); with one it grows a small buffer to the pictures it writes. The
 * other jobs have less work than the last one, and their encoders (about 1 CPU-s a minute of
 * title) keep up with their decoders: on a disc of five clips this spared about 20 MB at the
 * run's peak (five such buffers) and cost its wall time nothing. Among alike jobs (two titles of
 * one kind) the encoders set the pace and keep their threads.
 */
class JobThreads
{
public:
    struct Work
    {
        // Source pixels to decode, as above; 0 for a job without clips of its own (a page).
        double decodedPixels = 0.0;
        // Output pictures to encode.
        double encodedPictures = 0.0;
        // Whether any of its clips has pictures larger than full HD.
        bool largePictures = false;
    };

    struct Choice
    {
        int decode = 1;
        int encode = 1;
        // Whether the job's threads give way to the others' when the cores are short (a lower
        // scheduling priority). Set only beside a job whose decoders are held to few threads.
        bool yields = false;
        bool operator==(const Choice &other) const
        {
            return decode == other.decode && encode == other.encode && yields == other.yields;
        }
    };

    // A DVD frame's resize and MPEG-2 encoding (with its rate-distortion decisions), in source
    // pixels decoded: measured per thread on a 1080p50 H.264 title, its 1500 output frames took
    // 8.2 CPU-s and its decoding 17.7 CPU-s for 4.7 G pixels, about 1.5 M pixels a frame.
    static constexpr double kEncodedPictureWork = 1.5e6;
    // Of a source with more pictures a second than the disc, the share of the dropped pictures
    // still decoded (references of the others).
    static constexpr double kDroppedDecodedShare = 0.5;
    // How much more work than any other the last job has, at least, to get the extra threads.
    static constexpr double kLastJobMargin = 1.2;

    // The source pixels a clip of seconds at rate pictures a second of width x height costs to
    // decode for a disc of discRate pictures a second.
    static double
    decodedPixels(double seconds, double rate, double discRate, double width, double height);
    // One choice per job, in order; jobsAtOnce jobs run together on cores cores.
    static std::vector<Choice> choose(const std::vector<Work> &jobs, int jobsAtOnce, int cores);
    // The work of a job, in source pixels decoded.
    static double workOf(const Work &job);
};

} // namespace Discwright
