/*
 * Turns one raw statistics reply into plain text nodes for a tree, without touching any widget.
 * CheckStatisticsReply has to accept the buffer first, because DecodeStatistics relies on the
 * frame's layout and uses the denomination count as a loop bound without testing it again.
 * Decoding reads through a Decoder, which turns offsets within the record into single values or
 * whole sample series, and files each series under the tree child it belongs to. The nodes own
 * their strings, so the frame buffer may be reused afterwards.
 */
#include "statistics/StatisticsNodes.h"

#include "commands/BillTableDecoding.h" // FieldText
#include "core/ReplyFrame.h"

namespace {

namespace R = StatisticsReply;
using Frame = std::span<const std::uint8_t, R::FrameLength>;

class Decoder {
  public:
    // Holds a view, not a copy, so the frame has to outlive the decoder.
    explicit Decoder(Frame frame) : frame_(frame) {}

    std::uint8_t Byte(std::size_t offset) const { return frame_[R::RecordPos + offset]; }
    unsigned Word(std::size_t offset) const {
        // A size of 2 yields 0 to 65535, so the cast never meets a negative number.
        return static_cast<unsigned>(ReadLittleEndian(2, R::RecordPos + offset, frame_));
    }
    unsigned Value(std::size_t offset, bool wide) const {
        return wide ? Word(offset) : Byte(offset);
    }
    std::string Text(std::size_t offset, std::size_t size) const {
        return FieldText(frame_.subspan(R::RecordPos + offset, size));
    }
    std::span<const std::uint8_t, R::RecordLength> Record() const {
        return frame_.subspan<R::RecordPos, R::RecordLength>();
    }

    // Current, then samples 1 to 15 of one field of the 10000-bill samples.
    std::vector<StatNode> Series10000(std::size_t field, bool wide) const {
        // The current sample is stored behind the 15 older ones (32 + 15 * 179 = 2717) but listed
        // first, which makes 16 nodes.
        std::vector<StatNode> nodes;
        nodes.push_back(
            {"Current Sample -  " + std::to_string(Value(R::CurrentSample10000Pos + field, wide)),
             {}});
        for (StatNode& node :
             Samples(R::Samples10000Pos + field, R::Sample10000Size, R::Samples10000Count, wide))
            nodes.push_back(std::move(node));
        return nodes;
    }

    // Samples 1 to 20 of one field of the 500-bill samples.
    std::vector<StatNode> Series500(std::size_t field, bool wide) const {
        return Samples(R::Samples500Pos + field, R::Sample500Size, R::Samples500Count, wide);
    }

    // Samples 1 to 20 of the 50-bill samples' one counter.
    std::vector<StatNode> Series50() const {
        return Samples(R::Samples50Pos, 1, R::Samples50Count, false);
    }

  private:
    // Samples 1 to count of the field at `first` in entry 0; entry j holds sample count - j.
    std::vector<StatNode> Samples(std::size_t first, std::size_t entrySize, int count,
                                  bool wide) const {
        std::vector<StatNode> nodes;
        for (int sample = 1; sample <= count; ++sample) {
            // The newest number stands last, so entries are walked from the back: with 15 samples,
            // sample 1 comes from entry 14 and sample 15 from entry 0.
            const auto entry = static_cast<std::size_t>(count - sample);
            nodes.push_back(SampleNode(sample, Value(first + entrySize * entry, wide)));
        }
        return nodes;
    }

    static StatNode SampleNode(int sample, unsigned value) {
        return {std::to_string(sample) + " Sample -  " + std::to_string(value), {}};
    }

    Frame frame_;
};

std::size_t CountNodes(const std::vector<StatNode>& nodes) {
    // A leaf adds nothing for itself, since the list it stands in has already counted it here.
    std::size_t count = nodes.size();
    for (const StatNode& node : nodes)
        count += CountNodes(node.children);
    return count;
}

} // namespace

// A reply without denominations gives 401 nodes: 5 roots, 16 series of 16 and 7 series of 20. Each
// denomination adds 110: four captions with 16 samples each and two with 20.
std::size_t StatisticsNodes::Count() const {
    std::size_t count = info.size();
    // The three arrays differ in length and so in type; as spans they can share one loop.
    for (const auto& block : {std::span<const std::vector<StatNode>>(block10000),
                              std::span<const std::vector<StatNode>>(block500),
                              std::span<const std::vector<StatNode>>(block50)})
        for (const auto& nodes : block)
            count += CountNodes(nodes);
    return count;
}

// The size test comes first so that the later reads stay inside the buffer, which may be longer
// than the frame.
StatisticsCheck CheckStatisticsReply(std::span<const std::uint8_t> frame) {
    // A short good reply leaves the record's places holding the request or nothing at all.
    if (frame.size() < R::FrameLength || ReplyTotalLength(frame) != R::FrameLength)
        return StatisticsCheck::NotWhole;
    if (frame[R::RecordPos + R::StatisticsTypePos] != R::StatisticsTypeKnown)
        return StatisticsCheck::WrongType;
    // The tables have slots 0 to 19, so a larger count would make the decoder read on into the
    // next table.
    if (frame[R::RecordPos + R::DenominationCountPos] > R::MaxDenominations)
        return StatisticsCheck::TooManyDenominations;
    return StatisticsCheck::Good;
}

StatisticsNodes DecodeStatistics(Frame frame) {
    const Decoder d(frame);
    StatisticsNodes out;

    const std::size_t count = d.Byte(R::DenominationCountPos);
    // Numbers are written without padding: 9, 5 and 0 in the time fields read "9:5:0".
    out.info = {
        "Country Code -  " + d.Text(R::CountryCodePos, R::CountryCodeSize),
        "Total number of denominations -  " + std::to_string(count),
        "Type of statistics -  " + std::to_string(d.Byte(R::StatisticsTypePos)),
        "Date and time of last clearing : " + std::to_string(d.Word(R::ClearingDatePos)) + "/" +
            std::to_string(d.Byte(R::ClearingDatePos + 2)) + "/" +
            std::to_string(d.Byte(R::ClearingDatePos + 3)) + " " +
            std::to_string(d.Byte(R::ClearingTimePos)) + ":" +
            std::to_string(d.Byte(R::ClearingTimePos + 1)) + ":" +
            std::to_string(d.Byte(R::ClearingTimePos + 2)),
        "Serial number: " + d.Text(R::SerialNumberPos, R::SerialNumberSize),
    };

    const std::string name = CutCurrencyName(d.Text(R::CurrencyNamePos, R::CurrencyNameSize));
    // Built once, since each caption heads a node in six different tables.
    std::vector<std::string> captions;
    for (std::size_t k = 0; k < count; ++k)
        captions.push_back(DenominationCaption(DenominationValue(d.Record(), k), name));

    namespace S10 = Sample10000;
    out.block10000[0] = d.Series10000(S10::InsertedPos, true);
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t c = 1; c <= 4; ++c) {
            // Table c starts at 2 + 40 * (c - 1), so at 2, 42, 82 and 122; the last one ends at
            // 162, where the unrecognized counter begins.
            const std::size_t table = S10::PerDenominationPos + S10::PerDenominationSize * (c - 1);
            out.block10000[c].push_back({captions[k], d.Series10000(table + 2 * k, true)});
        }
    out.block10000[5] = d.Series10000(S10::UnrecognizedPos, true);
    out.block10000[6] = d.Series10000(S10::LengthErrorPos, true);
    for (std::size_t i = 0; i < S10::FailuresCount; ++i)
        out.block10000[7 + i] = d.Series10000(S10::FailuresPos + i, false);

    // Each denomination's series is complete before the next denomination comes.
    for (std::size_t k = 0; k < count; ++k) {
        // Accepted slots take two bytes and verification slots one, so slot 19 sits at 38 and at
        // 59, each the last of its table.
        out.block500[0].push_back({captions[k], d.Series500(Sample500::AcceptedPos + 2 * k, true)});
        out.block500[1].push_back(
            {captions[k], d.Series500(Sample500::VerificationPos + k, false)});
    }
    // The six totals go to children 2 to 7, which fills block500.
    for (std::size_t i = 0; i < Sample500::TotalsCount; ++i)
        out.block500[2 + i] = d.Series500(Sample500::TotalsPos + i, false);

    out.block50[0] = d.Series50();
    return out;
}
