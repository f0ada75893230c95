// "Request Statistics" and "View Statistics".
#include "core/MainUnit.h"
#include "statistics/StatFormUnit.h"
#include "statistics/StatisticsNodes.h"
#include "statistics/StatisticsTree.h"

#include <vector>

namespace {

// Sized well beyond the statistics reply.
constexpr std::size_t StatisticsBufferSize = 10000;
constexpr int StatisticsTimeout = 10000;
// Sent after a record of an unknown type.
constexpr std::uint8_t cmdStatisticsRefused = 0x62;
constexpr int StatisticsRefusedTimeout = 30;

} // namespace

void TMainForm::BtnReqStatClick(QObject*) {
    // Both buttons are off from here on, and a way out that does not switch one on leaves it off,
    // as the negative result does with "View Statistics".
    BtnReqStat->setEnabled(false);
    BtnViewStatistic->setEnabled(false);
    std::vector<std::uint8_t> frame(StatisticsBufferSize);
    const int result = SendCommand(cmdReadStatistic, frame, StatisticsTimeout);
    if (result > 0) {
        BtnReqStat->setEnabled(true);
        BtnViewStatistic->setEnabled(true);
        return;
    }
    if (result < 0) {
        BtnReqStat->setEnabled(true);
        return;
    }
    const StatisticsCheck check = CheckStatisticsReply(frame);
    if (check != StatisticsCheck::Good) {
        // Only an unknown layout is answered with a refusal. The same buffer is handed over again,
        // and the result of this second command is not looked at.
        if (check == StatisticsCheck::WrongType)
            SendCommand(cmdStatisticsRefused, frame, StatisticsRefusedTimeout);
        AddMessage("Statistic data is not correct!");
        BtnReqStat->setEnabled(true);
        BtnViewStatistic->setEnabled(false);
        return;
    }
    // A good check means at least 4363 bytes, which first() needs for its fixed-length span.
    const auto reply = std::span<const std::uint8_t>(frame).first<StatisticsReply::FrameLength>();
    // Without the window the nodes are not built, yet the command still counts as executed.
    if (StatisticForm != nullptr)
        ShowStatistics(StatisticForm->TreeView1, DecodeStatistics(reply));
    BtnReqStat->setEnabled(true);
    BtnViewStatistic->setEnabled(true);
    AddMessage("The Read Statistic-command is executed");
}

void TMainForm::BtnViewStatisticClick(QObject*) {
    // exec() is modal, so the handler returns once the window is closed.
    if (StatisticForm != nullptr)
        StatisticForm->exec();
}
