#include "statistics/StatisticsNodes.h"

#include "commands/BillTableDecoding.h" // FieldText
#include "core/ReplyFrame.h"

namespace {

using Frame = std::span<const std::uint8_t, stat::FrameLength>;

class Decoder {
  public:
    explicit Decoder(Frame frame) : frame_(frame) {}

    std::uint8_t Byte(std::size_t offset) const { return frame_[stat::RecordPos + offset]; }
    unsigned Word(std::size_t offset) const {
        return static_cast<unsigned>(ReadLittleEndian(2, stat::RecordPos + offset, frame_));
    }
    unsigned Value(std::size_t offset, bool wide) const {
        return wide ? Word(offset) : Byte(offset);
    }
    std::string Text(std::size_t offset, std::size_t size) const {
        return FieldText(frame_.subspan(stat::RecordPos + offset, size));
    }
    std::span<const std::uint8_t, stat::RecordLength> Record() const {
        return frame_.subspan<stat::RecordPos, stat::RecordLength>();
    }

    // Current, then samples 1 to 15 of one field of the 10000-bill samples.
    std::vector<StatNode> Series10000(std::size_t field, bool wide) const {
        std::vector<StatNode> nodes;
        nodes.push_back({"Current Sample -  " +
                             std::to_string(Value(stat::CurrentSample10000Pos + field, wide)),
                         {}});
        for (int sample = 1; sample <= stat::Samples10000Count; ++sample) {
            std::size_t entry = stat::Samples10000Count - sample;
            nodes.push_back(SampleNode(
                sample,
                Value(stat::Samples10000Pos + stat::Sample10000Size * entry + field, wide)));
        }
        return nodes;
    }

    // Samples 1 to 20 of one field of the 500-bill samples.
    std::vector<StatNode> Series500(std::size_t field, bool wide) const {
        std::vector<StatNode> nodes;
        for (int sample = 1; sample <= stat::Samples500Count; ++sample) {
            std::size_t entry = stat::Samples500Count - sample;
            nodes.push_back(SampleNode(
                sample, Value(stat::Samples500Pos + stat::Sample500Size * entry + field, wide)));
        }
        return nodes;
    }

    std::vector<StatNode> Series50() const {
        std::vector<StatNode> nodes;
        for (int sample = 1; sample <= stat::Samples500Count; ++sample)
            nodes.push_back(
                SampleNode(sample, Byte(stat::Samples50Pos + stat::Samples500Count - sample)));
        return nodes;
    }

  private:
    static StatNode SampleNode(int sample, unsigned value) {
        return {std::to_string(sample) + " Sample -  " + std::to_string(value), {}};
    }

    Frame frame_;
};

std::size_t CountNodes(const std::vector<StatNode>& nodes) {
    std::size_t count = nodes.size();
    for (const StatNode& node : nodes)
        count += CountNodes(node.children);
    return count;
}

} // namespace

std::size_t StatisticsNodes::Count() const {
    std::size_t count = info.size();
    for (const auto& block : {std::span<const std::vector<StatNode>>(block10000),
                              std::span<const std::vector<StatNode>>(block500),
                              std::span<const std::vector<StatNode>>(block50)})
        for (const auto& nodes : block)
            count += CountNodes(nodes);
    return count;
}

StatisticsCheck CheckStatisticsReply(std::span<const std::uint8_t> frame) {
    // A short good reply leaves the record's places holding the request or nothing at all.
    if (frame.size() < stat::FrameLength || ReplyTotalLength(frame) != stat::FrameLength)
        return StatisticsCheck::NotWhole;
    if (frame[stat::RecordPos + stat::StatisticsTypePos] != stat::StatisticsTypeKnown)
        return StatisticsCheck::WrongType;
    if (frame[stat::RecordPos + stat::DenominationCountPos] > stat::MaxDenominations)
        return StatisticsCheck::TooManyDenominations;
    return StatisticsCheck::Good;
}

StatisticsNodes DecodeStatistics(Frame frame) {
    const Decoder d(frame);
    StatisticsNodes out;

    const int count = d.Byte(stat::DenominationCountPos);
    out.info = {
        "Country Code -  " + d.Text(stat::CountryCodePos, stat::CountryCodeSize),
        "Total number of denominations -  " + std::to_string(count),
        "Type of statistics -  " + std::to_string(d.Byte(stat::StatisticsTypePos)),
        "Date and time of last clearing : " + std::to_string(d.Word(stat::ClearingYearPos)) + "/" +
            std::to_string(d.Byte(stat::ClearingMonthPos)) + "/" +
            std::to_string(d.Byte(stat::ClearingDayPos)) + " " +
            std::to_string(d.Byte(stat::ClearingHourPos)) + ":" +
            std::to_string(d.Byte(stat::ClearingMinutePos)) + ":" +
            std::to_string(d.Byte(stat::ClearingSecondPos)),
        "Serial number: " + d.Text(stat::SerialNumberPos, stat::SerialNumberSize),
    };

    const std::string name = CutCurrencyName(d.Text(stat::CurrencyNamePos, stat::CurrencyNameSize));
    std::vector<std::string> captions;
    for (int k = 0; k < count; ++k)
        captions.push_back(DenominationCaption(DenominationValue(d.Record(), k), name));

    // Per-denomination tables of the 10000-bill samples: accepted, then rejected by the
    // optical, magnetic and capacitance tests, 20 slots of 16 bits each.
    out.block10000[0] = d.Series10000(0, true);
    for (int k = 0; k < count; ++k)
        for (std::size_t c = 1; c <= 4; ++c)
            out.block10000[c].push_back(
                {captions[k], d.Series10000(2 + 40 * (c - 1) + 2 * std::size_t(k), true)});
    out.block10000[5] = d.Series10000(162, true);
    out.block10000[6] = d.Series10000(164, true);
    for (std::size_t i = 0; i < 13; ++i)
        out.block10000[7 + i] = d.Series10000(166 + i, false);

    for (int k = 0; k < count; ++k) {
        out.block500[0].push_back({captions[k], d.Series500(2 * std::size_t(k), true)});
        out.block500[1].push_back({captions[k], d.Series500(40 + std::size_t(k), false)});
    }
    for (std::size_t i = 0; i < 6; ++i)
        out.block500[2 + i] = d.Series500(60 + i, false);

    out.block50[0] = d.Series50();
    return out;
}
