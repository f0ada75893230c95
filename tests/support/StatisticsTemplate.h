// The statistics window's template tree as the tests expect it, and a tree's texts as lines.
#pragma once

#include <string>
#include <vector>

class QTreeWidget;

struct TemplateRoot {
    std::string text;
    std::vector<std::string> children;
};

// The three sample roots and their children, top down.
const std::vector<TemplateRoot>& StatisticsTemplate();

// Every node depth first, two blanks of indent per level.
std::vector<std::string> TreeLines(const QTreeWidget* tree);
// The template alone in the form of TreeLines.
std::vector<std::string> TemplateLines();
