#include "statistics/StatisticsNodes.h"

#include "commands/BillTableDecoding.h" // FieldText
#include "core/ReplyFrame.h"

namespace {

using Frame = std::span<const std::uint8_t, statrec::FrameLength>;

class Decoder {
  public:
    explicit Decoder(Frame frame) : frame_(frame) {}

    std::uint8_t Byte(std::size_t offset) const { return frame_[statrec::RecordPos + offset]; }
    unsigned Word(std::size_t offset) const {
        return static_cast<unsigned>(ReadLittleEndian(2, statrec::RecordPos + offset, frame_));
    }
    unsigned Value(std::size_t offset, bool wide) const {
        return wide ? Word(offset) : Byte(offset);
    }
    std::string Text(std::size_t offset, std::size_t size) const {
        return FieldText(frame_.subspan(statrec::RecordPos + offset, size));
    }
    std::span<const std::uint8_t, statrec::RecordLength> Record() const {
        return frame_.subspan<statrec::RecordPos, statrec::RecordLength>();
    }

    // Current, then samples 1 to 15 of one field of the 10000-bill samples.
    std::vector<StatNode> Series10000(std::size_t field, bool wide) const {
        std::vector<StatNode> nodes;
        nodes.push_back({"Current Sample -  " +
                             std::to_string(Value(statrec::CurrentSample10000Pos + field, wide)),
                         {}});
        for (int sample = 1; sample <= statrec::Samples10000Count; ++sample) {
            std::size_t entry = statrec::Samples10000Count - sample;
            nodes.push_back(SampleNode(
                sample,
                Value(statrec::Samples10000Pos + statrec::Sample10000Size * entry + field, wide)));
        }
        return nodes;
    }

    // Samples 1 to 20 of one field of the 500-bill samples.
    std::vector<StatNode> Series500(std::size_t field, bool wide) const {
        std::vector<StatNode> nodes;
        for (int sample = 1; sample <= statrec::Samples500Count; ++sample) {
            std::size_t entry = statrec::Samples500Count - sample;
            nodes.push_back(SampleNode(
                sample,
                Value(statrec::Samples500Pos + statrec::Sample500Size * entry + field, wide)));
        }
        return nodes;
    }

    std::vector<StatNode> Series50() const {
        std::vector<StatNode> nodes;
        for (int sample = 1; sample <= statrec::Samples500Count; ++sample)
            nodes.push_back(SampleNode(
                sample, Byte(statrec::Samples50Pos + statrec::Samples500Count - sample)));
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
    if (frame.size() < statrec::FrameLength || ReplyTotalLength(frame) != statrec::FrameLength)
        return StatisticsCheck::NotWhole;
    if (frame[statrec::RecordPos + statrec::StatisticsTypePos] != statrec::StatisticsTypeKnown)
        return StatisticsCheck::WrongType;
    if (frame[statrec::RecordPos + statrec::DenominationCountPos] > statrec::MaxDenominations)
        return StatisticsCheck::TooManyDenominations;
    return StatisticsCheck::Good;
}

StatisticsNodes DecodeStatistics(Frame frame) {
    const Decoder d(frame);
    StatisticsNodes out;

    const int count = d.Byte(statrec::DenominationCountPos);
    out.info = {
        "Country Code -  " + d.Text(statrec::CountryCodePos, statrec::CountryCodeSize),
        "Total number of denominations -  " + std::to_string(count),
        "Type of statistics -  " + std::to_string(d.Byte(statrec::StatisticsTypePos)),
        "Date and time of last clearing : " + std::to_string(d.Word(statrec::ClearingYearPos)) +
            "/" + std::to_string(d.Byte(statrec::ClearingMonthPos)) + "/" +
            std::to_string(d.Byte(statrec::ClearingDayPos)) + " " +
            std::to_string(d.Byte(statrec::ClearingHourPos)) + ":" +
            std::to_string(d.Byte(statrec::ClearingMinutePos)) + ":" +
            std::to_string(d.Byte(statrec::ClearingSecondPos)),
        "Serial number: " + d.Text(statrec::SerialNumberPos, statrec::SerialNumberSize),
    };

    const std::string name =
        CutCurrencyName(d.Text(statrec::CurrencyNamePos, statrec::CurrencyNameSize));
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
