// The statistics nodes in the statistics window's tree.
#pragma once

#include "statistics/StatisticsNodes.h"

class QTreeWidget;

// Back to the window's template: the three sample roots with their children and nothing else.
void RestoreStatisticsTemplate(QTreeWidget* tree);

// The template with one reply's nodes: the information roots above the sample roots, the
// series and denominations under the sample roots' children.
void ShowStatistics(QTreeWidget* tree, const StatisticsNodes& nodes);
